#include "Publishing/BufferQueueAPI.h"

#include "Publishing/BufferGraphQL.h"

#include "Graphemes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString organizationsDocument = QStringLiteral("{ account { organizations { id } } }");
const QString postsDocument = QStringLiteral(
    "query($input: PostsInput!, $first: Int, $after: String) { posts(input: $input, first: $first, after: $after) { "
    "pageInfo { hasNextPage endCursor } edges { node { id status dueAt channelId } } } }");
// The posts query with each post's text.
const QString postsWithTextDocument = QStringLiteral(
    "query($input: PostsInput!, $first: Int, $after: String) { posts(input: $input, first: $first, after: $after) { "
    "pageInfo { hasNextPage endCursor } edges { node { id status dueAt channelId text } } } }");
const QString channelDocument = QStringLiteral(
    "query($input: ChannelInput!) { channel(input: $input) { id timezone postingSchedule { day times paused } } }");

QJsonObject pageVariables(const QJsonObject &input, int first, const std::optional<QString> &after)
{
    QJsonObject variables{{QStringLiteral("input"), input}, {QStringLiteral("first"), first}};
    if (after)
        variables.insert(QStringLiteral("after"), *after);
    return variables;
}

// The queue read: every queue status of the channels.
QJsonObject queueInput(const QString &organizationId, const QStringList &channelIDs)
{
    return QJsonObject{
        {QStringLiteral("organizationId"), organizationId},
        {QStringLiteral("filter"),
         QJsonObject{{QStringLiteral("channelIds"), QJsonArray::fromStringList(channelIDs)},
                     {QStringLiteral("status"),
                      QJsonArray{QStringLiteral("draft"), QStringLiteral("scheduled"), QStringLiteral("sending"),
                                 QStringLiteral("needs_approval"), QStringLiteral("error")}}}},
    };
}

// Why a posts page was refused: Buffer's messages, or "unexpected reply".
QString pageFailureDetail(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue errors = document.object().value(u"errors");
    if (!document.isObject() || !errors.isArray())
        return QStringLiteral("unexpected reply");
    QStringList messages;
    for (const QJsonValue &error : errors.toArray()) {
        if (!error.isObject())
            return QStringLiteral("unexpected reply");
        if (error.toObject().value(u"message").isString())
            messages.append(error.toObject().value(u"message").toString());
    }
    return messages.join(u' ');
}

} // namespace

BufferQueueAPI::BufferQueueAPI(HttpClient &session, Keychain &vault, PublishingEndpoints endpoints)
    : m_session(&session), m_vault(&vault), m_endpoints(std::move(endpoints))
{
}

std::optional<QString> BufferQueueAPI::key()
{
    std::optional<QString> key = m_vault->get(QStringLiteral("buffer.apiKey"));
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

Outcome<QByteArray, BufferQueueError> BufferQueueAPI::raw(const QString &key, const QString &document,
                                                          const QJsonObject &variables)
{
    const HttpClient::Response response =
        m_session->send(BufferGraphQL::request(m_endpoints.buffer, key, document, variables, 30));
    if (response.status == 200)
        return response.body;
    if (response.status == 0)
        return BufferQueueError{BufferGraphQL::noReply(response, QStringLiteral("Couldn't reach Buffer."), "Buffer read")};
    if (response.status == 401 || response.status == 403)
        return BufferQueueError{QStringLiteral("Buffer rejected the API key.")};
    return BufferQueueError{QStringLiteral("Buffer returned HTTP %1.").arg(response.status)};
}

Outcome<Reconciler::PostsPage, BufferQueueError> BufferQueueAPI::page(const QString &key, const QString &document,
                                                                      const QJsonObject &variables)
{
    const Outcome<QByteArray, BufferQueueError> body = raw(key, document, variables);
    if (!body)
        return body.error();
    if (std::optional<Reconciler::PostsPage> page = Reconciler::parsePostsPage(*body))
        return *page;
    return BufferQueueError{QStringLiteral("Buffer posts query failed: ") +
                            KVSupport::Graphemes::left(pageFailureDetail(*body), 200)};
}

Outcome<BufferQueueAPI::Account, BufferQueueError> BufferQueueAPI::account()
{
    const std::optional<QString> apiKey = key();
    if (!apiKey)
        return BufferQueueError{QStringLiteral("Buffer isn't connected.")};
    const Outcome<QByteArray, BufferQueueError> reply = raw(*apiKey, organizationsDocument, QJsonObject());
    if (!reply)
        return reply.error();
    const QJsonDocument accountDocument = QJsonDocument::fromJson(*reply);
    if (!accountDocument.isObject())
        return BufferQueueError{QStringLiteral("Buffer returned an unexpected reply.")};
    const QJsonValue organizations =
        accountDocument.object().value(u"data").toObject().value(u"account").toObject().value(u"organizations");
    const QJsonValue organizationId = organizations.toArray().at(0).toObject().value(u"id");
    if (!organizationId.isString())
        return BufferQueueError{QStringLiteral("Buffer account has no organization.")};
    return Account{*apiKey, organizationId.toString()};
}

Outcome<QList<Reconciler::RemotePost>, BufferQueueError>
BufferQueueAPI::queue(const QString &key, const QString &document, const QJsonObject &input, bool *complete)
{
    QList<Reconciler::RemotePost> posts;
    std::optional<QString> cursor;
    for (int pages = 0; pages < queuePageLimit; ++pages) {
        const Outcome<Reconciler::PostsPage, BufferQueueError> queuePage =
            page(key, document, pageVariables(input, queuePageSize, cursor));
        if (!queuePage)
            return queuePage.error();
        posts += queuePage->posts;
        cursor = queuePage->next;
        if (!cursor)
            break;
    }
    *complete = !cursor;
    return posts;
}

Outcome<BufferSnapshot, BufferQueueError> BufferQueueAPI::snapshot(const QStringList &channelIDs,
                                                                   const QMap<QString, QDateTime> &cutoffs)
{
    const Outcome<Account, BufferQueueError> buffer = account();
    if (!buffer)
        return buffer.error();
    const QString &apiKey = buffer->key;

    BufferSnapshot snapshot;
    bool queueComplete = false;
    const Outcome<QList<Reconciler::RemotePost>, BufferQueueError> queued =
        queue(apiKey, postsDocument, queueInput(buffer->organizationId, channelIDs), &queueComplete);
    if (!queued)
        return queued.error();
    snapshot.posts = *queued;
    // A queue longer than the pages read may hold tracked drafts that were
    // not seen: then no channel may count as fully read, or those drafts
    // would be taken for deleted in Buffer.
    if (!queueComplete)
        qCWarning(lcPublishing) << "Buffer queue longer than" << queuePageLimit
                                << "pages; no channel counts as complete";

    for (const QString &channel : channelIDs) {
        if (queueComplete && !cutoffs.contains(channel))
            snapshot.sentComplete.insert(channel);
    }

    for (auto it = cutoffs.begin(); it != cutoffs.end(); ++it) {
        if (!channelIDs.contains(it.key()))
            continue;
        const QJsonObject sentInput{
            {QStringLiteral("organizationId"), buffer->organizationId},
            {QStringLiteral("filter"), QJsonObject{{QStringLiteral("channelIds"), QJsonArray{it.key()}},
                                                   {QStringLiteral("status"), QJsonArray{QStringLiteral("sent")}}}},
            {QStringLiteral("sort"), QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("dueAt")},
                                                            {QStringLiteral("direction"), QStringLiteral("desc")}}}},
        };
        QList<Reconciler::RemotePost> sent;
        std::optional<QString> after;
        bool complete = false;
        for (int pages = 0; pages < sentPageLimit; ++pages) {
            const Outcome<Reconciler::PostsPage, BufferQueueError> sentPage =
                page(apiKey, postsDocument, pageVariables(sentInput, sentPageSize, after));
            if (!sentPage) {
                qCInfo(lcPublishing) << "Buffer sent read of a channel stopped:" << sentPage.error().message;
                break;
            }
            sent += sentPage->posts;
            after = sentPage->next;
            if (Reconciler::sentReadComplete(sent, after.has_value(), it.value())) {
                complete = true;
                break;
            }
        }
        snapshot.posts += sent;
        if (complete && queueComplete)
            snapshot.sentComplete.insert(it.key());
    }
    return snapshot;
}

QMap<QString, PostingSchedule> BufferQueueAPI::postingSchedules(const QStringList &channelIDs)
{
    QMap<QString, PostingSchedule> schedules;
    const std::optional<QString> apiKey = key();
    if (!apiKey)
        return schedules;
    for (const QString &channel : channelIDs) {
        const Outcome<QByteArray, BufferQueueError> body =
            raw(*apiKey, channelDocument,
                QJsonObject{{QStringLiteral("input"), QJsonObject{{QStringLiteral("id"), channel}}}});
        if (!body)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(*body);
        const QJsonValue data = document.object().value(u"data");
        const QJsonValue node = data.toObject().value(u"channel");
        if (!document.isObject() || !data.isObject() || !node.isObject())
            continue;
        const QJsonValue zone = node.toObject().value(u"timezone");
        if (std::optional<PostingSchedule> schedule =
                PostingSchedule::parse(node.toObject().value(u"postingSchedule"),
                                       zone.isString() ? std::optional<QString>(zone.toString()) : std::nullopt)) {
            schedules.insert(channel, *schedule);
        }
    }
    return schedules;
}

Outcome<QList<Reconciler::RemotePost>, BufferQueueError> BufferQueueAPI::channelQueue(const QString &channelID)
{
    const Outcome<Account, BufferQueueError> buffer = account();
    if (!buffer)
        return buffer.error();
    bool complete = false;
    Outcome<QList<Reconciler::RemotePost>, BufferQueueError> posts =
        queue(buffer->key, postsWithTextDocument, queueInput(buffer->organizationId, {channelID}), &complete);
    // A post beyond the pages read could be the one looked for.
    if (posts && !complete)
        return BufferQueueError{QStringLiteral("Buffer's queue is longer than can be read.")};
    return posts;
}
