#include "AIRequest.h"

#include "Graphemes.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace AIRequest {

namespace {

constexpr qsizetype maxReplyBytesInDetails = 500;

std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString replyStart(const QByteArray &reply)
{
    return QString::fromUtf8(reply.left(maxReplyBytesInDetails));
}

// Whole seconds, truncated toward zero; negative, NaN and out-of-range
// values become 0 (they have no place on a clip's time line).
qint64 wholeSeconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(std::trunc(seconds));
}

QString clockText(double seconds)
{
    const qint64 whole = wholeSeconds(seconds);
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

qsizetype utf8Bytes(const QList<BrandMessage> &messages)
{
    qsizetype bytes = 0;
    for (const BrandMessage &message : messages)
        bytes += message.content.toUtf8().size();
    return bytes;
}

} // namespace

QString rawValue(Mode mode)
{
    return mode == Mode::Now ? QStringLiteral("now") : QStringLiteral("batch");
}

std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QJsonObject momentsBody(const QJsonObject &auth, const QString &recording, const QString &prompt,
                        const QStringList &exclude, const std::optional<QString> &instruction, Mode mode,
                        const std::optional<QString> &appVersion, const std::optional<QString> &writingStyle)
{
    QJsonObject body = auth;
    if (const std::optional<QString> style = trimmedText(writingStyle))
        body.insert(QStringLiteral("writing_style"), KVSupport::Graphemes::left(*style, maxStyleChars));
    body.insert(QStringLiteral("recording"), recording);
    body.insert(QStringLiteral("prompt"), prompt);
    body.insert(QStringLiteral("mode"), rawValue(mode));

    // Cut first, then drop what is empty, then count.
    QJsonArray lines;
    for (const QString &line : exclude) {
        const QString cut = KVSupport::Graphemes::left(line, maxExcludeLineChars);
        if (cut.isEmpty())
            continue;
        lines.append(cut);
        if (lines.size() == maxExclude)
            break;
    }
    if (!lines.isEmpty())
        body.insert(QStringLiteral("exclude"), lines);

    if (const std::optional<QString> text = trimmedText(instruction))
        body.insert(QStringLiteral("instruction"), KVSupport::Graphemes::left(*text, maxInstruction));
    if (appVersion)
        body.insert(QStringLiteral("appVersion"), *appVersion);
    return body;
}

QStringList excludeLines(const std::optional<QByteArray> &shortlistData)
{
    if (!shortlistData)
        return {};
    const std::optional<QJsonObject> object = jsonObject(*shortlistData);
    if (!object)
        return {};
    const QJsonValue clips = object->value(QStringLiteral("clips"));
    if (!clips.isArray())
        return {};
    QList<ExcludeClip> parsed;
    const QJsonArray array = clips.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return {};
        const QJsonObject clip = element.toObject();
        const QJsonValue id = clip.value(QStringLiteral("id"));
        const QJsonValue title = clip.value(QStringLiteral("title"));
        const QJsonValue start = clip.value(QStringLiteral("start"));
        const QJsonValue end = clip.value(QStringLiteral("end"));
        parsed.append(ExcludeClip{
            .id = id.isString() ? id.toString() : QStringLiteral("?"),
            .title = title.isString() ? title.toString() : QString(),
            .start = start.isDouble() ? start.toDouble() : 0,
            .end = end.isDouble() ? end.toDouble() : 0,
        });
    }
    return excludeLines(parsed);
}

QStringList excludeLines(const QList<ExcludeClip> &clips)
{
    QStringList lines;
    for (const ExcludeClip &clip : clips.first(std::min(clips.size(), maxExclude))) {
        lines.append(clip.id + QStringLiteral(": \"") + clip.title + QStringLiteral("\" ") + clockText(clip.start) +
                     u'-' + clockText(clip.end));
    }
    return lines;
}

QJsonObject brandBody(const QJsonObject &auth, const QList<BrandMessage> &messages,
                      const std::optional<QJsonObject> &current)
{
    QList<BrandMessage> kept;
    for (const BrandMessage &message : messages) {
        if ((message.role == u"user" || message.role == u"assistant") && !message.content.isEmpty())
            kept.append(message);
    }
    // The first message (the interview's opening) always stays; the oldest
    // turns after it go first, and a turn is never left answering itself.
    while (kept.size() >= 3 && (kept.size() > maxBrandMessages || utf8Bytes(kept) > maxBrandBytes)) {
        kept.removeAt(1);
        if (kept.size() >= 3 && kept[1].role == kept[0].role)
            kept.removeAt(1);
    }

    QJsonObject body = auth;
    QJsonArray list;
    for (const BrandMessage &message : kept)
        list.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
    body.insert(QStringLiteral("messages"), list);
    if (current)
        body.insert(QStringLiteral("current"), *current);
    return body;
}

AIResult<QByteArray> finishFile(const QByteArray &reply)
{
    const std::optional<QJsonObject> object = jsonObject(reply);
    if (object) {
        const QJsonValue result = object->value(QStringLiteral("result"));
        if (result.isObject() && result.toObject().value(QStringLiteral("clips")).isArray()) {
            return KVSupport::JsonWriter::write(QJsonObject{{QStringLiteral("structured_output"), result}},
                                                KVSupport::JsonWriter::compact());
        }
    }
    return AIError{AIError::Kind::Other, QStringLiteral("reply without a clip list: ") + replyStart(reply)};
}

PollState pollState(const QByteArray &reply)
{
    const std::optional<QJsonObject> object = jsonObject(reply);
    if (!object)
        return {};
    const QJsonValue status = object->value(QStringLiteral("status"));
    if (status == QJsonValue(QStringLiteral("done")))
        return PollState{PollState::Kind::Done, {}};
    if (status == QJsonValue(QStringLiteral("failed"))) {
        const QJsonValue error = object->value(QStringLiteral("error"));
        return PollState{PollState::Kind::Failed, error.isString() ? error.toString() : QStringLiteral("failed")};
    }
    return {};
}

AIResult<BrandReply> brandReply(const QByteArray &reply)
{
    const std::optional<QJsonObject> object = jsonObject(reply);
    if (!object || !object->value(QStringLiteral("reply")).isString())
        return AIError{AIError::Kind::Other, QStringLiteral("brand reply unreadable: ") + replyStart(reply)};
    const auto text = [&](const char16_t *key) {
        const QJsonValue value = object->value(QString::fromUtf16(key));
        return value.isString() ? value.toString() : QString();
    };
    const QJsonValue done = object->value(QStringLiteral("done"));
    return BrandReply{
        .reply = text(u"reply"),
        .done = done.isBool() && done.toBool(),
        .brandMd = text(u"brandMd"),
        .brandJson = text(u"brandJson"),
        .settingsJson = text(u"settingsJson"),
    };
}

QJsonObject mergeSettings(const QJsonObject &existing, const QJsonObject &interview)
{
    QJsonObject merged = existing;
    // The channel list is the user's choice in Buffer, and "brandPhoto" is
    // a path that post_image.py opens and publishes: neither is the
    // service's to set.
    for (auto it = interview.begin(); it != interview.end(); ++it) {
        if (it.key() != u"channels" && it.key() != u"brandPhoto")
            merged.insert(it.key(), it.value());
    }
    merged.insert(QStringLiteral("interviewComplete"), true);
    return merged;
}

} // namespace AIRequest
