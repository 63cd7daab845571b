// reels.json: the strict decoder and the writer's form of the ledger.

#include "ReelLedger.h"

#include "DoubleText.h"
#include "InternetDate.h"
#include "JsonFieldReader.h"
#include "JsonWriter.h"
#include "SideBySide.h"
#include "UtcDateText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <limits>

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

// The usual reels.json, read straight from its bytes: ASCII texts, simple
// escapes, whole-number failure counts, every value as the file should
// have it. Anything else (other JSON, a wrong value, a repeated key, a
// character outside ASCII) gives up, and the strict decoder below reads the
// file and names what is wrong. So this reader never decides a case on its
// own; it only makes the common one fast.
class PlainLedgerReader
{
public:
    explicit PlainLedgerReader(const QByteArray &bytes)
        : m_begin(bytes.constData()), m_at(m_begin), m_end(m_at + bytes.size())
    {
    }
    // Reads from `source` a stretch at a time. While the members' places
    // can serve a writer, the whole file stays in `window()`; once they
    // can't (keys out of order), only the stretch being read is held.
    PlainLedgerReader(const ReelLedger::Source &source, qsizetype size) : m_source(&source)
    {
        m_window.reserve(std::max<qsizetype>(size, 0) + 1);
    }

    // The ledger, and where each entry's member lies in the bytes when the
    // file holds them in key order (as every writer of ours does).
    std::optional<ReelLedger::Decoded> read()
    {
        ReelLedger::Decoded decoded;
        ReelLedger &ledger = decoded.ledger;
        bool sawReels = false;
        bool inOrder = true;
        if (!fill(ahead))
            return std::nullopt;
        if (!object([&](QLatin1String key) {
                if (key != QLatin1String("reels"))
                    return skipValue(0);
                if (sawReels || !peek('{'))
                    return false;
                sawReels = true;
                return object([&](QLatin1String name) {
                    const QString reelKey(name);
                    // From the indent on the key's line, as a writer puts it.
                    const char *memberStart = m_keyStart;
                    while (memberStart != m_begin && (memberStart[-1] == ' ' || memberStart[-1] == '\t'))
                        --memberStart;
                    std::optional<ReelEntry> entry = readEntry();
                    // A key after the last one is new; only one out of order
                    // needs looking up.
                    const bool after = ledger.reels.isEmpty() || ledger.reels.lastKey() < reelKey;
                    if (!entry || (!after && ledger.reels.contains(reelKey)))
                        return false;
                    inOrder = inOrder && after;
                    if (inOrder)
                        decoded.members.append(
                            MemberSpan{.offset = m_base + (memberStart - m_begin), .size = m_at - memberStart});
                    else
                        decoded.members.clear();
                    m_keep = m_keep && inOrder;
                    ledger.reels.insert(ledger.reels.cend(), reelKey, std::move(*entry));
                    return fill(ahead);
                });
            }))
            return std::nullopt;
        // Whatever follows the object is read to the end.
        if (!fill(std::numeric_limits<qsizetype>::max()))
            return std::nullopt;
        skipSpace();
        if (!sawReels || m_at != m_end)
            return std::nullopt;
        return decoded;
    }

    // The file's bytes when the whole file was kept, else none.
    QByteArray window() &&
    {
        if (!m_source || !m_keep)
            return {};
        return std::move(m_window);
    }

private:
    // Which known members an object had, to refuse a repeated one.
    struct Seen
    {
        unsigned bits = 0;
        bool first(int member)
        {
            const bool fresh = !(bits & (1u << member));
            bits |= 1u << member;
            return fresh;
        }
        bool has(int member) const { return bits & (1u << member); }
    };

    std::optional<ReelEntry> readEntry()
    {
        enum { failures, posts, review, reviewedAt, lastError, note, rerenderingSince, rerenderedAt, channels };
        ReelEntry entry;
        Seen seen;
        const bool ok = object([&](QLatin1String key) {
            if (key == QLatin1String("failures"))
                return seen.first(failures) && integer(entry.failures);
            if (key == QLatin1String("posts"))
                return seen.first(posts) && readPosts(entry.posts);
            if (key == QLatin1String("review")) {
                QString text;
                if (!seen.first(review) || !string(text))
                    return false;
                const std::optional<ReviewState> state = reviewStateFromText(text);
                entry.review = state.value_or(ReviewState::pending);
                return state.has_value();
            }
            if (key == QLatin1String("reviewedAt"))
                return seen.first(reviewedAt) && optionalDate(entry.reviewedAt);
            if (key == QLatin1String("lastError"))
                return seen.first(lastError) && optionalString(entry.lastError);
            if (key == QLatin1String("note"))
                return seen.first(note) && optionalString(entry.note);
            if (key == QLatin1String("rerenderingSince"))
                return seen.first(rerenderingSince) && optionalDate(entry.rerenderingSince);
            if (key == QLatin1String("rerenderedAt"))
                return seen.first(rerenderedAt) && optionalDate(entry.rerenderedAt);
            if (key == QLatin1String("channels"))
                return seen.first(channels) && optionalStrings(entry.channels);
            return skipValue(0);
        });
        if (!ok || !seen.has(failures) || !seen.has(posts) || !seen.has(review))
            return std::nullopt;
        return entry;
    }

    bool readPosts(QMap<QString, ChannelPost> &posts)
    {
        if (!peek('{'))
            return false;
        return object([&](QLatin1String name) {
            const QString channel(name);
            std::optional<ChannelPost> post = readPost();
            if (!post || posts.contains(channel))
                return false;
            posts.insert(posts.cend(), channel, std::move(*post));
            return true;
        });
    }

    std::optional<ChannelPost> readPost()
    {
        enum { dueAt, status, verified, postId, reason, createdAt, videoURL, videoReleased };
        ChannelPost post;
        Seen seen;
        const bool ok = object([&](QLatin1String key) {
            if (key == QLatin1String("dueAt")) {
                std::optional<QDateTime> due;
                if (!seen.first(dueAt) || !optionalDate(due) || !due)
                    return false;
                post.dueAt = *due;
                return true;
            }
            if (key == QLatin1String("status")) {
                QString text;
                if (!seen.first(status) || !string(text))
                    return false;
                const std::optional<ChannelPost::Status> known = ChannelPost::statusFromText(text);
                post.status = known.value_or(ChannelPost::Status::draft);
                return known.has_value();
            }
            if (key == QLatin1String("verified"))
                return seen.first(verified) && boolean(post.verified);
            if (key == QLatin1String("postId"))
                return seen.first(postId) && optionalString(post.postId);
            if (key == QLatin1String("reason"))
                return seen.first(reason) && optionalString(post.reason);
            if (key == QLatin1String("createdAt"))
                return seen.first(createdAt) && optionalDate(post.createdAt);
            if (key == QLatin1String("videoURL"))
                return seen.first(videoURL) && optionalString(post.videoURL);
            if (key == QLatin1String("videoReleased")) {
                if (!seen.first(videoReleased))
                    return false;
                if (literal("null"))
                    return true;
                bool value = false;
                if (!boolean(value))
                    return false;
                post.videoReleased = value;
                return true;
            }
            return skipValue(0);
        });
        if (!ok || !seen.has(dueAt) || !seen.has(status) || !seen.has(verified))
            return std::nullopt;
        return post;
    }

    // An object: `member` reads the value of each key.
    template <typename Member> bool object(Member &&member)
    {
        skipSpace();
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return true;
        for (;;) {
            char buffer[maxText];
            QLatin1String key;
            skipSpace();
            m_keyStart = m_at;
            if (!text(buffer, key))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (!member(key))
                return false;
            skipSpace();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    static constexpr qsizetype maxText = 256;

    // A string's text: a view of the bytes themselves when it has no
    // escapes (member names always), else unescaped into `buffer`.
    bool text(char (&buffer)[maxText], QLatin1String &text)
    {
        if (!take('"'))
            return false;
        const char *const start = m_at;
        while (m_at != m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20 &&
               static_cast<unsigned char>(*m_at) < 0x80)
            ++m_at;
        if (m_at != m_end && *m_at == '"') {
            if (m_at - start > maxText)
                return false;
            text = QLatin1String(start, m_at - start);
            ++m_at;
            return true;
        }
        qsizetype length = m_at - start;
        if (length > maxText)
            return false;
        std::memcpy(buffer, start, size_t(length));
        for (;;) {
            if (m_at == m_end)
                return false;
            char c = *m_at++;
            if (c == '"')
                break;
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
                return false;
            if (c == '\\') {
                if (m_at == m_end)
                    return false;
                switch (*m_at++) {
                case '"':
                    c = '"';
                    break;
                case '\\':
                    c = '\\';
                    break;
                case '/':
                    c = '/';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                default:
                    return false; // \u and anything else
                }
            }
            if (length == maxText)
                return false;
            buffer[length++] = c;
        }
        text = QLatin1String(buffer, length);
        return true;
    }

    bool string(QString &value)
    {
        char buffer[maxText];
        QLatin1String view;
        if (!text(buffer, view))
            return false;
        value = QString(view);
        return true;
    }

    template <typename Optional> bool optionalString(Optional &value)
    {
        if (literal("null"))
            return true;
        QString text;
        if (!string(text))
            return false;
        value = std::move(text);
        return true;
    }

    template <typename Optional> bool optionalStrings(Optional &value)
    {
        if (literal("null"))
            return true;
        if (!take('['))
            return false;
        QStringList list;
        skipSpace();
        if (!take(']')) {
            for (;;) {
                QString text;
                skipSpace();
                if (!string(text))
                    return false;
                list.append(std::move(text));
                skipSpace();
                if (take(']'))
                    break;
                if (!take(','))
                    return false;
            }
        }
        value = std::move(list);
        return true;
    }

    template <typename Optional> bool optionalDate(Optional &value)
    {
        if (literal("null"))
            return true;
        QString text;
        if (!string(text))
            return false;
        value = KVSupport::InternetDate::parse(text, KVSupport::InternetDate::Fraction::Refused);
        return value.has_value();
    }

    bool boolean(bool &value)
    {
        if (literal("true"))
            value = true;
        else if (literal("false"))
            value = false;
        else
            return false;
        return true;
    }

    // A whole number of at most 15 digits, exactly as written.
    bool integer(qint64 &value)
    {
        const char *const start = m_at;
        const bool negative = take('-');
        const char *const digits = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        const qsizetype count = m_at - digits;
        if (count == 0 || count > 15 || (count > 1 && *digits == '0') || (negative && *digits == '0'))
            return false;
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E'))
            return false;
        value = QByteArrayView(start, m_at - start).toLongLong();
        return true;
    }

    // Any value of a member this reader does not use, in plain forms only.
    bool skipValue(int depth)
    {
        if (depth > 16 || m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return object([&](QLatin1String) { return skipValue(depth + 1); });
        case '[': {
            ++m_at;
            skipSpace();
            if (take(']'))
                return true;
            for (;;) {
                skipSpace();
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (take(']'))
                    return true;
                if (!take(','))
                    return false;
            }
        }
        case '"': {
            char buffer[maxText];
            QLatin1String ignored;
            return text(buffer, ignored);
        }
        default:
            if (literal("true") || literal("false") || literal("null"))
                return true;
            qint64 ignored = 0;
            return integer(ignored);
        }
    }

    bool literal(const char *word)
    {
        const qsizetype length = qsizetype(std::strlen(word));
        if (m_end - m_at < length || std::memcmp(m_at, word, size_t(length)) != 0)
            return false;
        m_at += length;
        return true;
    }
    bool peek(char c) const
    {
        const char *at = m_at;
        while (at != m_end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
        return at != m_end && *at == c;
    }
    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // Reads from the source, between members only, until `wanted` bytes
    // lie ahead or the source ends; drops what was read before unless the
    // whole file is kept. False when the source fails. A member longer than
    // what lies ahead is cut off by the stretch's end, so the reader gives
    // up on it and the caller reads the whole file.
    bool fill(qsizetype wanted)
    {
        if (!m_source)
            return true;
        while (!m_ended && m_end - m_at < wanted) {
            qsizetype at = m_at - m_begin;
            if (!m_keep && at > 0) {
                dropRead(at);
                m_base += at;
                at = 0;
            }
            const qsizetype held = m_window.size();
            // Within what the whole file was given, so that it is never moved.
            const qsizetype room = m_window.capacity() - held;
            const qsizetype most = m_keep && room > 0 ? std::min(chunk, room) : chunk;
            m_window.resize(held + most);
            const qsizetype count = (*m_source)(m_window.data() + held, most);
            if (count < 0)
                return false;
            m_window.resize(held + count);
            m_ended = count == 0;
            m_begin = m_window.constData();
            m_at = m_begin + at;
            m_end = m_begin + m_window.size();
        }
        return true;
    }

    // Drops the window's first `count` bytes. The room the whole file was
    // given is handed back once, for one buffer that holds a stretch and
    // what lies ahead of it and serves every stretch after: a buffer of
    // megabytes made and freed at every stretch would be carved up by the
    // entries decoded meanwhile, and what they leave of it is not given
    // back.
    void dropRead(qsizetype count)
    {
        const qsizetype rest = m_window.size() - count;
        if (m_window.capacity() > chunk + ahead) {
            QByteArray stretch;
            stretch.reserve(chunk + ahead);
            stretch.append(m_window.constData() + count, rest);
            m_window = std::move(stretch);
        } else {
            std::memmove(m_window.data(), m_window.constData() + count, size_t(rest));
            m_window.resize(rest);
        }
    }

    // What a stretch reads at once, and how much lies ahead of each member.
    static constexpr qsizetype chunk = 1024 * 1024;
    static constexpr qsizetype ahead = 1024 * 1024;

    const char *m_begin = nullptr;
    const char *m_at = nullptr;
    const char *m_end = nullptr;
    const ReelLedger::Source *m_source = nullptr;
    QByteArray m_window;  // from the source: the bytes from m_base on
    qsizetype m_base = 0; // the offset in the file of m_begin
    bool m_keep = true;   // the window holds the file from its start
    bool m_ended = false;
    const char *m_keyStart = nullptr; // the opening quote of the last key read
};

} // namespace

std::optional<ReelLedger::Streamed> ReelLedger::decode(const Source &source, qsizetype size)
{
    PlainLedgerReader reader(source, size);
    std::optional<Decoded> plain = reader.read();
    if (!plain)
        return std::nullopt;
    return Streamed{.decoded = std::move(*plain), .bytes = std::move(reader).window()};
}

ReelLedger::Decoded ReelLedger::decode(const QByteArray &bytes)
{
    if (std::optional<Decoded> plain = PlainLedgerReader(bytes).read())
        return std::move(*plain);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {.ledger = {}, .error = QStringLiteral("not JSON: ") + parseError.errorString(), .members = {}};
    if (!document.isObject())
        return {.ledger = {}, .error = QStringLiteral("the top level is not an object"), .members = {}};
    const QJsonValue reels = document.object().value(u"reels");
    if (JsonFieldReader::isAbsent(reels))
        return {.ledger = {}, .error = QStringLiteral("\"reels\" is missing"), .members = {}};
    if (!reels.isObject())
        return {.ledger = {}, .error = QStringLiteral("\"reels\" is not an object"), .members = {}};

    ReelLedger ledger;
    QString error;
    const QJsonObject entries = reels.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        std::optional<ReelEntry> entry = decodeEntry(
            it.value(), [&it] { return QStringLiteral("reels › ") + quoted(it.key()); }, error);
        if (!entry)
            return {.ledger = {}, .error = error, .members = {}};
        ledger.reels.insert(it.key(), *entry);
    }
    return {.ledger = ledger, .error = {}, .members = {}};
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

namespace {
constexpr QByteArrayView fileOpening = "{\n  \"reels\" : {\n";
constexpr QByteArrayView fileClosing = "\n  }\n}";
} // namespace

ReelLedger::FileBuilder::FileBuilder(qsizetype expectedSize)
{
    // The file runs to megabytes: one allocation and plain copies.
    m_out.reserve(std::max(expectedSize, fileOpening.size() + fileClosing.size()));
    m_out.append(fileOpening);
}

MemberSpan ReelLedger::FileBuilder::append(QByteArrayView member)
{
    if (!m_empty)
        m_out.append(separator);
    m_empty = false;
    const MemberSpan span{.offset = m_out.size(), .size = member.size()};
    // A run of unchanged members copied from the file before reaches tens of
    // megabytes.
    m_out.resize(span.offset + span.size);
    KVSupport::SideBySide::copy(m_out.data() + span.offset, member.data(), member.size());
    return span;
}

QByteArray ReelLedger::FileBuilder::finish() &&
{
    if (m_empty)
        return QByteArrayLiteral("{\n  \"reels\" : {}\n}");
    m_out.append(fileClosing);
    return std::move(m_out);
}

std::optional<QByteArray> ReelLedger::encode() const
{
    FileBuilder file;
    for (auto it = reels.cbegin(); it != reels.cend(); ++it) {
        const std::optional<QByteArray> entry = encodeEntry(it.key(), *it);
        if (!entry)
            return std::nullopt;
        file.append(*entry);
    }
    return std::move(file).finish();
}
