// reels.json: the strict decoder and the writer's form of the ledger.

#include "ReelLedger.h"

#include "DoubleText.h"
#include "JsonFieldReader.h"
#include "JsonWriter.h"
#include "UtcDateText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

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

namespace {

// reels.json written straight from the ledger: the layout of JsonWriter's
// pretty form with sorted keys and "/" escaped, without building a JSON
// document first. Members are written in the writer's key order.
class EntryWriter
{
public:
    explicit EntryWriter(QByteArray &out) : m_out(out) {}

    bool writable() const { return m_writable; }

    // Opens `"key" : {` at `depth` (the key's indent) and writes members
    // one level deeper.
    void open(const QString &key, int depth)
    {
        indent(depth);
        KVSupport::JsonWriter::appendQuoted(m_out, key, true);
        m_out.append(" : {");
        m_first = true;
        m_depth = depth + 1;
    }
    void close()
    {
        m_depth -= 1;
        if (m_first) {
            m_out.append('}');
        } else {
            m_out.append('\n');
            indent(m_depth);
            m_out.append('}');
        }
        m_first = false;
    }
    void text(const char *name, const QString &value)
    {
        member(name);
        KVSupport::JsonWriter::appendQuoted(m_out, value, true);
    }
    void boolean(const char *name, bool value)
    {
        member(name);
        m_out.append(value ? "true" : "false");
    }
    void integer(const char *name, qint64 value)
    {
        member(name);
        // As a JSON document holds it: a double.
        m_out.append(KVSupport::DoubleText::json(double(value)).toUtf8());
    }
    void date(const char *name, const QDateTime &moment)
    {
        member(name);
        const std::optional<QString> text = utcDateText(moment);
        m_writable = m_writable && text.has_value();
        KVSupport::JsonWriter::appendQuoted(m_out, text.value_or(QString()), true);
    }
    void texts(const char *name, const QStringList &values)
    {
        member(name);
        if (values.isEmpty()) {
            m_out.append("[]");
            return;
        }
        m_out.append('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            m_out.append(i == 0 ? "\n" : ",\n");
            indent(m_depth + 1);
            KVSupport::JsonWriter::appendQuoted(m_out, values[i], true);
        }
        m_out.append('\n');
        indent(m_depth);
        m_out.append(']');
    }
    // Starts the member `name` holding an object; members follow deeper.
    void object(const char *name)
    {
        member(name);
        m_out.append('{');
        m_first = true;
        m_depth += 1;
    }
    // Starts the member `key` of the current object holding an object.
    void object(const QString &key)
    {
        separate();
        KVSupport::JsonWriter::appendQuoted(m_out, key, true);
        m_out.append(" : {");
        m_first = true;
        m_depth += 1;
    }

private:
    void indent(int depth)
    {
        static constexpr char spaces[] = "                    ";
        m_out.append(spaces, std::min<qsizetype>(depth * 2, sizeof spaces - 1));
    }
    void separate()
    {
        m_out.append(m_first ? "\n" : ",\n");
        m_first = false;
        indent(m_depth);
    }
    void member(const char *name)
    {
        separate();
        m_out.append('"');
        m_out.append(name);
        m_out.append("\" : ");
    }

    QByteArray &m_out;
    int m_depth = 0;
    bool m_first = true;
    bool m_writable = true;
};

} // namespace

std::optional<QByteArray> ReelLedger::encodeEntry(const QString &key, const ReelEntry &entry)
{
    QByteArray out;
    out.reserve(512);
    EntryWriter write(out);
    write.open(key, 2);
    // Keys in UTF-16 order, as the sorted writer puts them.
    if (entry.channels)
        write.texts("channels", *entry.channels);
    write.integer("failures", entry.failures);
    if (entry.lastError)
        write.text("lastError", *entry.lastError);
    if (entry.note)
        write.text("note", *entry.note);
    write.object("posts");
    for (auto post = entry.posts.cbegin(); post != entry.posts.cend(); ++post) {
        write.object(post.key());
        if (post->createdAt)
            write.date("createdAt", *post->createdAt);
        write.date("dueAt", post->dueAt);
        if (post->postId)
            write.text("postId", *post->postId);
        if (post->reason)
            write.text("reason", *post->reason);
        write.text("status", ChannelPost::statusText(post->status));
        write.boolean("verified", post->verified);
        if (post->videoReleased)
            write.boolean("videoReleased", *post->videoReleased);
        if (post->videoURL)
            write.text("videoURL", *post->videoURL);
        write.close();
    }
    write.close();
    if (entry.rerenderedAt)
        write.date("rerenderedAt", *entry.rerenderedAt);
    if (entry.rerenderingSince)
        write.date("rerenderingSince", *entry.rerenderingSince);
    write.text("review", reviewStateText(entry.review));
    if (entry.reviewedAt)
        write.date("reviewedAt", *entry.reviewedAt);
    write.close();
    if (!write.writable())
        return std::nullopt;
    return out;
}

QByteArray ReelLedger::encodeFile(const QList<QByteArray> &entries)
{
    static constexpr char opening[] = "{\n  \"reels\" : {\n";
    static constexpr char between[] = ",\n";
    static constexpr char closing[] = "\n  }\n}";
    if (entries.isEmpty())
        return QByteArrayLiteral("{\n  \"reels\" : {}\n}");
    // One allocation and plain copies: the file runs to megabytes.
    qsizetype size = qsizetype(sizeof opening - 1) + qsizetype(sizeof closing - 1) +
                     (entries.size() - 1) * qsizetype(sizeof between - 1);
    for (const QByteArray &entry : entries)
        size += entry.size();
    QByteArray out(size, Qt::Uninitialized);
    char *at = out.data();
    const auto put = [&at](const char *bytes, qsizetype count) {
        std::memcpy(at, bytes, size_t(count));
        at += count;
    };
    put(opening, sizeof opening - 1);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            put(between, sizeof between - 1);
        put(entries[i].constData(), entries[i].size());
    }
    put(closing, sizeof closing - 1);
    return out;
}

std::optional<QByteArray> ReelLedger::encode() const
{
    QList<QByteArray> entries;
    entries.reserve(reels.size());
    for (auto it = reels.cbegin(); it != reels.cend(); ++it) {
        std::optional<QByteArray> entry = encodeEntry(it.key(), *it);
        if (!entry)
            return std::nullopt;
        entries.append(std::move(*entry));
    }
    return encodeFile(entries);
}
