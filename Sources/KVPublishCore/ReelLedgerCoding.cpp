// reels.json: the strict decoder and the writer's form of the ledger.

#include "ReelLedger.h"

#include "JsonFieldReader.h"
#include "JsonWriter.h"
#include "UtcDateText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString quoted(const QString &key)
{
    return u'"' + key + u'"';
}

std::optional<ChannelPost> decodePost(const QJsonValue &value, const JsonFieldReader::Where &where, QString &error)
{
    JsonFieldReader read(value, where, error);
    ChannelPost post;
    post.dueAt = read.date(u"dueAt");
    const QString status = read.text(u"status");
    if (!read.failed()) {
        const std::optional<ChannelPost::Status> known = ChannelPost::statusFromText(status);
        if (!known)
            read.fail(u"status", QStringLiteral("is not one of \"draft\", \"scheduled\", \"posted\", \"failed\""));
        post.status = known.value_or(ChannelPost::Status::draft);
    }
    post.verified = read.boolean(u"verified");
    post.postId = read.optionalText(u"postId");
    post.reason = read.optionalText(u"reason");
    post.createdAt = read.optionalDate(u"createdAt");
    post.videoURL = read.optionalText(u"videoURL");
    post.videoReleased = read.optionalBoolean(u"videoReleased");
    if (read.failed())
        return std::nullopt;
    return post;
}

std::optional<ReelEntry> decodeEntry(const QJsonValue &value, const JsonFieldReader::Where &where, QString &error)
{
    JsonFieldReader read(value, where, error);
    ReelEntry entry;
    const QString review = read.text(u"review");
    if (!read.failed()) {
        const std::optional<ReviewState> state = reviewStateFromText(review);
        if (!state)
            read.fail(u"review", QStringLiteral("is not one of \"pending\", \"approved\", \"rejected\""));
        entry.review = state.value_or(ReviewState::pending);
    }
    entry.reviewedAt = read.optionalDate(u"reviewedAt");
    entry.lastError = read.optionalText(u"lastError");
    entry.failures = read.integer(u"failures");
    entry.note = read.optionalText(u"note");
    entry.rerenderingSince = read.optionalDate(u"rerenderingSince");
    entry.rerenderedAt = read.optionalDate(u"rerenderedAt");
    entry.channels = read.optionalTexts(u"channels");
    const QJsonObject posts = read.object(u"posts");
    for (auto it = posts.begin(); it != posts.end() && !read.failed(); ++it) {
        std::optional<ChannelPost> post = decodePost(
            it.value(), [&where, &it] { return where() + QStringLiteral(" › posts › ") + quoted(it.key()); }, error);
        if (post)
            entry.posts.insert(it.key(), *post);
    }
    if (read.failed())
        return std::nullopt;
    return entry;
}

} // namespace

ReelLedger::Decoded ReelLedger::decode(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {.ledger = {}, .error = QStringLiteral("not JSON: ") + parseError.errorString()};
    if (!document.isObject())
        return {.ledger = {}, .error = QStringLiteral("the top level is not an object")};
    const QJsonValue reels = document.object().value(u"reels");
    if (JsonFieldReader::isAbsent(reels))
        return {.ledger = {}, .error = QStringLiteral("\"reels\" is missing")};
    if (!reels.isObject())
        return {.ledger = {}, .error = QStringLiteral("\"reels\" is not an object")};

    ReelLedger ledger;
    QString error;
    const QJsonObject entries = reels.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        std::optional<ReelEntry> entry = decodeEntry(
            it.value(), [&it] { return QStringLiteral("reels › ") + quoted(it.key()); }, error);
        if (!entry)
            return {.ledger = {}, .error = error};
        ledger.reels.insert(it.key(), *entry);
    }
    return {.ledger = ledger, .error = {}};
}

std::optional<QByteArray> ReelLedger::encode() const
{
    bool writable = true;
    // The text of a date; an unwritable one spoils the whole file.
    const auto dateText = [&writable](const QDateTime &moment) {
        const std::optional<QString> text = utcDateText(moment);
        writable = writable && text.has_value();
        return text.value_or(QString());
    };
    QJsonObject entries;
    for (auto it = reels.cbegin(); it != reels.cend(); ++it) {
        const ReelEntry &entry = *it;
        QJsonObject posts;
        for (auto post = entry.posts.cbegin(); post != entry.posts.cend(); ++post) {
            QJsonObject object{
                {QStringLiteral("dueAt"), dateText(post->dueAt)},
                {QStringLiteral("status"), ChannelPost::statusText(post->status)},
                {QStringLiteral("verified"), post->verified},
            };
            if (post->createdAt)
                object.insert(QStringLiteral("createdAt"), dateText(*post->createdAt));
            if (post->postId)
                object.insert(QStringLiteral("postId"), *post->postId);
            if (post->reason)
                object.insert(QStringLiteral("reason"), *post->reason);
            if (post->videoReleased)
                object.insert(QStringLiteral("videoReleased"), *post->videoReleased);
            if (post->videoURL)
                object.insert(QStringLiteral("videoURL"), *post->videoURL);
            posts.insert(post.key(), object);
        }
        QJsonObject object{
            {QStringLiteral("failures"), QJsonValue(entry.failures)},
            {QStringLiteral("posts"), posts},
            {QStringLiteral("review"), reviewStateText(entry.review)},
        };
        if (entry.channels)
            object.insert(QStringLiteral("channels"), QJsonArray::fromStringList(*entry.channels));
        if (entry.lastError)
            object.insert(QStringLiteral("lastError"), *entry.lastError);
        if (entry.note)
            object.insert(QStringLiteral("note"), *entry.note);
        if (entry.reviewedAt)
            object.insert(QStringLiteral("reviewedAt"), dateText(*entry.reviewedAt));
        if (entry.rerenderingSince)
            object.insert(QStringLiteral("rerenderingSince"), dateText(*entry.rerenderingSince));
        if (entry.rerenderedAt)
            object.insert(QStringLiteral("rerenderedAt"), dateText(*entry.rerenderedAt));
        entries.insert(it.key(), object);
    }
    if (!writable)
        return std::nullopt;
    const QJsonObject file{{QStringLiteral("reels"), entries}};
    return KVSupport::JsonWriter::write(file, KVSupport::JsonWriter::prettySorted(true));
}
