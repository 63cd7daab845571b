#include "Publishing/URLSessionPublisherTransport.h"

#include "Publishing/BufferGraphQL.h"
#include "Publishing/BufferQueueAPI.h"

#include "Net/AccountCredential.h"
#include "Net/KVAPI.h"
#include "Publishing/Litterbox.h"

#include "Graphemes.h"
#include "InternetDate.h"
#include "UploadTicket.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

const QString createDocument = QStringLiteral(
    "mutation($input: CreatePostInput!) { createPost(input:$input) { ... on PostActionSuccess { post { id status dueAt "
    "} } ... on MutationError { message } } }");
const QString editDocument = QStringLiteral(
    "mutation($input: EditPostInput!) { editPost(input:$input) { ... on PostActionSuccess { post { id status dueAt } } "
    "... on MutationError { message } } }");
const QString deleteDocument = QStringLiteral(
    "mutation($input: DeletePostInput!) { deletePost(input:$input) { ... on DeletePostSuccess { __typename } ... on "
    "VoidMutationError { message } } }");

QMutex messageLock;
std::optional<QString> lastMessage;

// The due time as Buffer takes it: UTC, whole seconds, "Z".
QString dueText(const QDateTime &dueAt)
{
    return KVSupport::InternetDate::format(dueAt.toUTC());
}

QJsonArray videoAssets(const QString &videoURL)
{
    return QJsonArray{QJsonObject{{QStringLiteral("video"), QJsonObject{{QStringLiteral("url"), videoURL}}}}};
}

void insertOptional(QJsonObject &input, const QString &key, const std::optional<QJsonObject> &value)
{
    if (value)
        input.insert(key, *value);
}

void insertOptional(QJsonObject &input, const QString &key, const std::optional<QJsonArray> &value)
{
    if (value)
        input.insert(key, *value);
}

// The create input of a post placed at a time (schedule fallbacks and
// direct posts); the callers add assets, metadata and the draft flag.
QJsonObject scheduledCreateInput(const QString &text, const QString &channelID, const QDateTime &dueAt)
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("channelId"), channelID},
        {QStringLiteral("schedulingType"), QStringLiteral("automatic")},
        {QStringLiteral("mode"), QStringLiteral("customScheduled")},
        {QStringLiteral("dueAt"), dueText(dueAt)},
    };
}

QJsonObject draftCreateInput(const QString &text, const QString &channelID)
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("channelId"), channelID},
        {QStringLiteral("schedulingType"), QStringLiteral("automatic")},
        {QStringLiteral("mode"), QStringLiteral("addToQueue")},
        {QStringLiteral("saveToDraft"), true},
    };
}

QJsonObject editInput(const QString &postID, const QDateTime &dueAt)
{
    return QJsonObject{
        {QStringLiteral("id"), postID},
        {QStringLiteral("saveToDraft"), false},
        {QStringLiteral("mode"), QStringLiteral("customScheduled")},
        {QStringLiteral("dueAt"), dueText(dueAt)},
        {QStringLiteral("schedulingType"), QStringLiteral("automatic")},
    };
}

// Buffer's words for a refused call: the result's own "message", else the
// messages of an "errors" list of objects joined by blanks (empty text when
// none has one), else none.
std::optional<QString> refusalMessage(const QByteArray &body, const QString &field)
{
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const QJsonValue own = reply.value(u"data").toObject().value(field).toObject().value(u"message");
    if (own.isString())
        return own.toString();
    const QJsonValue errors = reply.value(u"errors");
    if (!errors.isArray())
        return std::nullopt;
    QStringList messages;
    for (const QJsonValue &error : errors.toArray()) {
        if (!error.isObject())
            return std::nullopt;
        if (error.toObject().value(u"message").isString())
            messages.append(error.toObject().value(u"message").toString());
    }
    return messages.join(u' ');
}

// An "errors" member that is a non-empty list.
bool hasErrors(const QJsonObject &reply)
{
    return !reply.value(u"errors").toArray().isEmpty();
}

// How Buffer answered a write that reached it.
enum class Answer {
    done,    // the result object under data.<field>
    refused, // Buffer said no: nothing was made or changed
    lost,    // a server error or a reply that does not read: it may have been carried out
};

Answer readAnswer(const HttpClient::Response &response, const QString &field, QJsonObject *result)
{
    if (response.status >= 500)
        return Answer::lost;
    if (response.status != 200)
        return Answer::refused;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        return Answer::lost;
    const QJsonObject reply = document.object();
    if (hasErrors(reply))
        return Answer::refused;
    const QJsonValue value = reply.value(u"data").toObject().value(field);
    if (!value.isObject())
        return Answer::lost;
    if (value.toObject().contains(u"message"))
        return Answer::refused;
    *result = value.toObject();
    return Answer::done;
}

QDateTime wholeSecondsUTC(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    return utc.addMSecs(-utc.time().msec());
}

} // namespace

URLSessionPublisherTransport::URLSessionPublisherTransport(HttpClient &session, Keychain &vault, AppConfig config,
                                                           PublishingEndpoints endpoints)
    : m_session(&session), m_vault(&vault), m_config(std::move(config)), m_endpoints(std::move(endpoints))
{
}

bool URLSessionPublisherTransport::isKeepableID(const QString &id)
{
    return !id.isEmpty() && id.isValidUtf16();
}

bool URLSessionPublisherTransport::sameText(const std::optional<QString> &stored, const QString &sent)
{
    return stored && stored->simplified() == sent.simplified();
}

std::optional<QString> URLSessionPublisherTransport::lastBufferMessage()
{
    QMutexLocker locker(&messageLock);
    return lastMessage;
}

void URLSessionPublisherTransport::setLastBufferMessage(const std::optional<QString> &message)
{
    QMutexLocker locker(&messageLock);
    lastMessage = message;
}

void URLSessionPublisherTransport::resetLastBufferMessage()
{
    setLastBufferMessage(std::nullopt);
}

std::optional<QString> URLSessionPublisherTransport::bufferKey()
{
    std::optional<QString> key = m_vault->get(QStringLiteral("buffer.apiKey"));
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

std::optional<PublishErrorCode> URLSessionPublisherTransport::preflight()
{
    if (!m_config.usesTemporaryHosting() && !HttpClient::httpsURL(m_config.apiURL))
        return PublishErrorCode::hostingNotSetUp;
    if (!bufferKey())
        return PublishErrorCode::notConnected;
    return std::nullopt;
}

bool URLSessionPublisherTransport::isTemporaryHosting() const
{
    return m_config.usesTemporaryHosting();
}

HttpClient::Response URLSessionPublisherTransport::postToBuffer(const QString &key, const QString &document,
                                                                const QJsonObject &input)
{
    HttpClient::Request request =
        BufferGraphQL::request(m_endpoints.buffer, key, document, QJsonObject{{QStringLiteral("input"), input}}, 60);
    // A write cut off by quitting would leave its outcome unknown: it ends
    // at its answer or its deadline.
    request.atQuit = HttpClient::AtQuit::finish;
    return m_session->send(request);
}

Published<QJsonObject> URLSessionPublisherTransport::buffer(const QString &document, const QJsonObject &input,
                                                            const QString &field)
{
    const std::optional<QString> key = bufferKey();
    if (!key)
        return PublishErrorCode::notConnected;
    const HttpClient::Response response = postToBuffer(*key, document, input);
    if (response.status == 0 && !response.answerLost()) {
        qCInfo(lcPublishing) << "Buffer" << field << ": not sent";
        return PublishErrorCode::network;
    }
    if (response.status == 401 || response.status == 403) {
        qCInfo(lcPublishing) << "Buffer" << field << ": the key was refused with HTTP" << response.status;
        return PublishErrorCode::notConnected;
    }
    QJsonObject result;
    const Answer answer = response.status == 0 ? Answer::lost : readAnswer(response, field, &result);
    if (answer == Answer::done)
        return result;
    std::optional<QString> message = refusalMessage(response.body, field);
    if (message)
        message = KVSupport::Graphemes::left(*message, 300);
    setLastBufferMessage(message);
    if (answer == Answer::lost) {
        qCInfo(lcPublishing) << "Buffer" << field << ": the answer was lost, HTTP" << response.status
                             << (response.transportError ? response.transportError->text : QString());
        return PublishFailure::postMayExist(message, response.status >= 500 ? response.status : 0);
    }
    qCInfo(lcPublishing) << "Buffer" << field << ": refused with HTTP" << response.status
                         << message.value_or(QString());
    return PublishFailure(PublishErrorCode::bufferRejected, message);
}

URLSessionPublisherTransport::Found
URLSessionPublisherTransport::lookFor(const QString &channelID,
                                      const std::function<bool(const Reconciler::RemotePost &)> &matches)
{
    BufferQueueAPI reader(*m_session, *m_vault, m_endpoints);
    const Outcome<QList<Reconciler::RemotePost>, BufferQueueError> queue = reader.channelQueue(channelID);
    if (!queue) {
        qCWarning(lcPublishing) << "A Buffer write's answer was lost and its channel could not be read:"
                                << queue.error().message;
        return {Found::Kind::unknown, {}}; // PublishFailure::reason()'s own words
    }
    QList<Reconciler::RemotePost> found;
    for (const Reconciler::RemotePost &post : *queue)
        if (post.channelID == channelID && matches(post))
            found.append(post);
    if (found.isEmpty())
        return {Found::Kind::absent, {}};
    // Two candidates, or one whose id can't be kept: which post is ours
    // can't be told, so none is taken for it.
    if (found.size() > 1)
        return {Found::Kind::unknown,
                {},
                QStringLiteral("the answer was lost and Buffer holds more than one post that could be it")};
    if (!isKeepableID(found.first().id))
        return {Found::Kind::unknown, {}, QStringLiteral("Buffer's id for it can't be kept exactly")};
    return {Found::Kind::found, ScheduledPost{.id = found.first().id, .dueAt = found.first().dueAt}};
}

Published<PublisherTransport::ScheduledPost> URLSessionPublisherTransport::settleCreate(const QJsonObject &input,
                                                                                        const PublishFailure &lost)
{
    const QString channelID = input.value(u"channelId").toString();
    const QString text = input.value(u"text").toString();
    const std::optional<QDateTime> dueAt =
        input.contains(u"dueAt") ? KVSupport::InternetDate::parse(input.value(u"dueAt").toString()) : std::nullopt;
    const Found found = lookFor(channelID, [&](const Reconciler::RemotePost &post) {
        if (!sameText(post.text, text))
            return false;
        if (!dueAt)
            return post.isDraft();
        return post.dueAt && wholeSecondsUTC(*post.dueAt) == wholeSecondsUTC(*dueAt);
    });
    return settled(found, lost);
}

Published<PublisherTransport::ScheduledPost> URLSessionPublisherTransport::settled(const Found &found,
                                                                                   const PublishFailure &lost)
{
    switch (found.kind) {
    case Found::Kind::found:
        qCInfo(lcPublishing) << "A Buffer write whose answer was lost made post" << found.post.id << "; taken as ours";
        return found.post;
    case Found::Kind::absent: {
        PublishFailure notMade(PublishErrorCode::network, lost.bufferMessage);
        notMade.serverStatus = lost.serverStatus;
        return notMade;
    }
    case Found::Kind::unknown:
        break;
    }
    PublishFailure mayExist = PublishFailure::postMayExist(lost.bufferMessage, lost.serverStatus);
    mayExist.mayExistWhy = found.why;
    return mayExist;
}

std::optional<PublisherTransport::ScheduledPost> URLSessionPublisherTransport::postInfo(const QJsonObject &result)
{
    const QJsonValue post = result.value(u"post");
    if (!post.isObject() || !isKeepableID(post.toObject().value(u"id").toString()))
        return std::nullopt;
    ScheduledPost info{.id = post.toObject().value(u"id").toString()};
    const QJsonValue dueAt = post.toObject().value(u"dueAt");
    if (dueAt.isString()) {
        using KVSupport::InternetDate::Fraction;
        info.dueAt = KVSupport::InternetDate::parse(dueAt.toString(), Fraction::Refused);
        if (!info.dueAt)
            info.dueAt = KVSupport::InternetDate::parse(dueAt.toString(), Fraction::Accepted);
    }
    return info;
}

Published<std::optional<QJsonArray>> URLSessionPublisherTransport::imageAssets(const std::optional<QString> &imageURL)
{
    if (!imageURL)
        return std::optional<QJsonArray>();
    if (!HttpClient::httpsURL(*imageURL))
        return PublishErrorCode::bufferRejected;
    return std::optional<QJsonArray>(
        QJsonArray{QJsonObject{{QStringLiteral("image"), QJsonObject{{QStringLiteral("url"), *imageURL}}}}});
}

Published<QString> URLSessionPublisherTransport::createdDraft(const QJsonObject &input)
{
    const Published<QJsonObject> result = buffer(createDocument, input, QStringLiteral("createPost"));
    if (result) {
        if (const std::optional<ScheduledPost> post = postInfo(*result))
            return post->id;
    } else if (!result.error().mayExist) {
        return result.error();
    }
    // Buffer may have made the draft: it is looked for before anything is
    // sent again.
    const Published<ScheduledPost> found =
        settleCreate(input, result ? PublishFailure(PublishErrorCode::network) : result.error());
    if (!found) {
        PublishFailure failure = found.error();
        // A reason beyond the lost answer means the channel's queue was read.
        failure.bufferAnswered = result && failure.mayExist && !failure.mayExistWhy.isEmpty();
        return failure;
    }
    return found->id;
}

Published<QString> URLSessionPublisherTransport::createDraft(const QString &text, const QString &channelID,
                                                             const std::optional<QString> &videoURL,
                                                             const std::optional<QJsonObject> &metadata)
{
    QJsonObject input = draftCreateInput(text, channelID);
    if (videoURL) {
        if (!HttpClient::httpsURL(*videoURL))
            return PublishErrorCode::bufferRejected;
        input.insert(QStringLiteral("assets"), videoAssets(*videoURL));
    }
    insertOptional(input, QStringLiteral("metadata"), metadata);
    return createdDraft(input);
}

Published<QString> URLSessionPublisherTransport::createPostDraft(const QString &text, const QString &channelID,
                                                                 const std::optional<QString> &imageURL,
                                                                 const std::optional<QJsonObject> &metadata)
{
    const Published<std::optional<QJsonArray>> assets = imageAssets(imageURL);
    if (!assets)
        return assets.error();
    QJsonObject input = draftCreateInput(text, channelID);
    insertOptional(input, QStringLiteral("assets"), *assets);
    insertOptional(input, QStringLiteral("metadata"), metadata);
    return createdDraft(input);
}

Published<PublisherTransport::ScheduledPost>
URLSessionPublisherTransport::scheduleDraft(const QString &postID, const QString &text, const QString &channelID,
                                            const QDateTime &dueAt, const QString &videoURL,
                                            const std::optional<QJsonObject> &metadata)
{
    if (!HttpClient::httpsURL(videoURL))
        return PublishErrorCode::bufferRejected;
    QJsonObject edit = editInput(postID, dueAt);
    edit.insert(QStringLiteral("assets"), videoAssets(videoURL));
    insertOptional(edit, QStringLiteral("metadata"), metadata);
    QJsonObject create = scheduledCreateInput(text, channelID, dueAt);
    create.insert(QStringLiteral("assets"), videoAssets(videoURL));
    insertOptional(create, QStringLiteral("metadata"), metadata);
    return schedule(postID, edit, create);
}

Published<PublisherTransport::ScheduledPost>
URLSessionPublisherTransport::schedulePostDraft(const QString &postID, const QString &text, const QString &channelID,
                                                const QDateTime &dueAt, const std::optional<QString> &imageURL,
                                                const std::optional<QJsonObject> &metadata)
{
    const Published<std::optional<QJsonArray>> assets = imageAssets(imageURL);
    if (!assets)
        return assets.error();
    QJsonObject edit = editInput(postID, dueAt);
    insertOptional(edit, QStringLiteral("assets"), *assets);
    insertOptional(edit, QStringLiteral("metadata"), metadata);
    QJsonObject create = scheduledCreateInput(text, channelID, dueAt);
    insertOptional(create, QStringLiteral("assets"), *assets);
    insertOptional(create, QStringLiteral("metadata"), metadata);
    return schedule(postID, edit, create);
}

// Buffer may refuse to turn a draft into a scheduled post: then a new post
// takes its place and the draft is deleted. A delete refused twice leaves
// the draft in Buffer, and the answer names it, since it could otherwise be
// posted a second time without anyone knowing. An edit or create whose
// answer is lost is settled by reading the channel's queue before anything
// else is sent, so no post is ever made twice.
Published<PublisherTransport::ScheduledPost> URLSessionPublisherTransport::schedule(const QString &postID,
                                                                                    const QJsonObject &editInput,
                                                                                    const QJsonObject &createInput)
{
    const Published<QJsonObject> edited = buffer(editDocument, editInput, QStringLiteral("editPost"));
    if (edited) {
        if (std::optional<ScheduledPost> post = postInfo(*edited))
            return *post;
    } else if (!edited.error().mayExist && edited.error() != PublishErrorCode::bufferRejected) {
        return edited.error();
    }
    // Answered without a readable post, or not answered at all: the draft
    // may be scheduled already.
    if (edited || edited.error().mayExist) {
        const QString channelID = createInput.value(u"channelId").toString();
        const std::optional<QDateTime> dueAt = KVSupport::InternetDate::parse(editInput.value(u"dueAt").toString());
        const Found found = lookFor(channelID, [&](const Reconciler::RemotePost &post) {
            return post.id == postID && post.isQueued() && post.dueAt && dueAt &&
                   wholeSecondsUTC(*post.dueAt) == wholeSecondsUTC(*dueAt);
        });
        // A lost answer is not a refusal: without the edit in Buffer, the
        // run stops rather than replacing the draft.
        if (found.kind != Found::Kind::absent || !edited)
            return settled(found, edited ? PublishFailure(PublishErrorCode::network) : edited.error());
    }

    const Published<QJsonObject> created = buffer(createDocument, createInput, QStringLiteral("createPost"));
    std::optional<ScheduledPost> post;
    if (created)
        post = postInfo(*created);
    else if (!created.error().mayExist)
        return created.error();
    if (!post) {
        const Published<ScheduledPost> found =
            settleCreate(createInput, created ? PublishFailure(PublishErrorCode::network) : created.error());
        if (!found)
            return found.error();
        post = *found;
    }

    const QJsonObject deleteInput{{QStringLiteral("id"), postID}};
    if (!buffer(deleteDocument, deleteInput, QStringLiteral("deletePost")) &&
        !buffer(deleteDocument, deleteInput, QStringLiteral("deletePost"))) {
        qCWarning(lcPublishing) << "The replaced Buffer draft" << postID << "could not be deleted";
        post->leftoverDraftID = postID;
    }
    return *post;
}

Published<QString> URLSessionPublisherTransport::createPost(const QString &text, const QString &channelID,
                                                            const QDateTime &dueAt, const QString &videoURL,
                                                            PostKind kind)
{
    if (m_endpoints.buffer.scheme() != u"https" || !HttpClient::httpsURL(videoURL))
        return PublishErrorCode::bufferRejected;
    const std::optional<QString> key = bufferKey();
    if (!key)
        return PublishErrorCode::notConnected;
    QJsonObject input = scheduledCreateInput(text, channelID, dueAt);
    input.insert(QStringLiteral("assets"), videoAssets(videoURL));
    if (kind == PostKind::draft)
        input.insert(QStringLiteral("saveToDraft"), true);
    const HttpClient::Response response = postToBuffer(*key, createDocument, input);
    if (response.status == 0 && !response.answerLost())
        return PublishErrorCode::network;
    if (response.status == 401 || response.status == 403)
        return PublishErrorCode::notConnected;
    QJsonObject result;
    const Answer answer =
        response.status == 0 ? Answer::lost : readAnswer(response, QStringLiteral("createPost"), &result);
    if (answer == Answer::refused) {
        qCInfo(lcPublishing) << "Buffer createPost: refused with HTTP" << response.status;
        return PublishErrorCode::bufferRejected;
    }
    if (answer == Answer::done)
        if (const std::optional<ScheduledPost> post = postInfo(result))
            return post->id;
    qCInfo(lcPublishing) << "Buffer createPost: the answer was lost, HTTP" << response.status;
    const Published<ScheduledPost> found = settleCreate(input, PublishFailure(PublishErrorCode::network));
    if (!found)
        return found.error();
    return found->id;
}

std::optional<QJsonObject> URLSessionPublisherTransport::metadata(const QString &service, const QString &title)
{
    const QString lower = service.toLower();
    if (lower == u"youtube") {
        return QJsonObject{{QStringLiteral("youtube"),
                            QJsonObject{{QStringLiteral("title"), KVSupport::Graphemes::left(publicTitle(title), 100)},
                                        {QStringLiteral("categoryId"), QStringLiteral("22")}}}};
    }
    if (lower == u"instagram") {
        return QJsonObject{{QStringLiteral("instagram"), QJsonObject{{QStringLiteral("type"), QStringLiteral("reel")},
                                                                     {QStringLiteral("shouldShareToFeed"), true}}}};
    }
    return std::nullopt;
}

std::optional<QJsonObject> URLSessionPublisherTransport::postMetadata(const QString &service)
{
    if (service.toLower() != u"instagram")
        return std::nullopt;
    return QJsonObject{{QStringLiteral("instagram"), QJsonObject{{QStringLiteral("type"), QStringLiteral("post")},
                                                                 {QStringLiteral("shouldShareToFeed"), true}}}};
}

QString URLSessionPublisherTransport::publicTitle(const QString &title)
{
    static const QRegularExpression edgeBlanks(QStringLiteral("\\A[ \\t]+|[ \\t]+\\z"));
    // Unicode properties, so that \s also matches blanks beyond ASCII.
    static const QRegularExpression clipLabel(
        QStringLiteral("^[A-Z][0-9]{0,2}(\\s*[\u00B7:\u2013-]\\s+|_|\\s+(?=[a-z0-9][^ ]*$))"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString text = QString(title).remove(edgeBlanks);
    const QRegularExpressionMatch match = clipLabel.match(text);
    if (match.hasMatch())
        text.remove(0, match.capturedLength());
    text.replace(u'_', u' ');
    if (!text.contains(u' '))
        text.replace(u'-', u' ');
    const QString first = KVSupport::Graphemes::left(text, 1);
    return first.toUpper() + text.mid(first.size());
}

// The upload service takes the account token as one body member and
// nothing else: no header, no device id.
QJsonObject URLSessionPublisherTransport::credential()
{
    const std::optional<QString> token = m_vault->get(AccountCredential::accessTokenKey);
    if (!token || token->isEmpty())
        return {};
    return QJsonObject{{QStringLiteral("accessToken"), *token}};
}

Published<QString> URLSessionPublisherTransport::hostOnService(const QString &file, Media media)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() < 1)
        return PublishErrorCode::uploadFailed;

    QJsonObject body = credential();
    body.insert(QStringLiteral("size"), info.size());
    if (media == Media::image)
        body.insert(QStringLiteral("contentType"), QStringLiteral("image/png"));
    const KVAPI::Result ticketReply =
        KVAPI::post({QStringLiteral("v1"), QStringLiteral("upload")}, body, 20, *m_session, m_config.apiURL);
    if (ticketReply.status == 0)
        return PublishErrorCode::network;
    if (ticketReply.status == 401)
        return PublishErrorCode::notConnected;
    const std::optional<UploadTicket> ticket =
        ticketReply.status == 200 ? UploadTicket::parse(ticketReply.data) : std::nullopt;
    if (!ticket) {
        qCInfo(lcPublishing) << "Upload service: no usable ticket, HTTP" << ticketReply.status;
        return PublishErrorCode::uploadFailed;
    }

    HttpClient::Headers headers;
    for (auto it = ticket->headers.begin(); it != ticket->headers.end(); ++it)
        headers.append({it.key().toUtf8(), it.value().toUtf8()});
    const HttpClient::Response put = m_session->send(HttpClient::Request{
        .method = "PUT",
        .url = ticket->uploadURL,
        .headers = headers,
        .body = {},
        .timeoutSeconds = media == Media::image ? 300.0 : 900.0,
        .bodyFile = file,
    });
    if (put.status == 0) {
        qCInfo(lcPublishing) << "Upload service: the upload got no reply";
        return PublishErrorCode::network;
    }
    if (put.status != 200) {
        qCInfo(lcPublishing) << "Upload service: the upload was refused, HTTP" << put.status;
        return PublishErrorCode::uploadFailed;
    }
    return ticket->url.toString(QUrl::FullyEncoded);
}

Published<QString> URLSessionPublisherTransport::upload(const QString &file)
{
    if (m_config.usesTemporaryHosting())
        return Litterbox::upload(file, *m_session, m_endpoints);
    return hostOnService(file, Media::video);
}

Published<QString> URLSessionPublisherTransport::uploadImage(const QString &file)
{
    if (m_config.usesTemporaryHosting())
        return PublishErrorCode::hostingNotSetUp;
    return hostOnService(file, Media::image);
}

bool URLSessionPublisherTransport::releaseVideo(const QString &url)
{
    if (m_config.usesTemporaryHosting())
        return true;
    QJsonObject body = credential();
    body.insert(QStringLiteral("url"), url);
    const KVAPI::Result reply = KVAPI::post({QStringLiteral("v1"), QStringLiteral("upload"), QStringLiteral("done")},
                                            body, 20, *m_session, m_config.apiURL);
    return reply.status == 200 || reply.status == 400 || reply.status == 404;
}
