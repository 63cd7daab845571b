#include "ChatRecord.h"

#include "InternetDate.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString dateText(const QDateTime &date)
{
    return KVSupport::InternetDate::format(date.toUTC());
}

// A required text, or a missing/null optional one (an empty optional inside),
// or a failure (absent outside).
std::optional<std::optional<QString>> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>{};
    if (!value.isString())
        return std::nullopt;
    return std::optional<QString>{value.toString()};
}

std::optional<QDateTime> date(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return KVSupport::InternetDate::parse(value.toString(), KVSupport::InternetDate::Fraction::Refused);
}

// A warning's failure; absent when missing or when it can't be taken whole
// (the warning's words stay readable without it).
std::optional<AIError> failure(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    const QJsonValue details = object.value(QStringLiteral("details"));
    const std::optional<AIError::Kind> known = AIError::kindFromRaw(kind.toString());
    if (!kind.isString() || !known || !details.isString())
        return std::nullopt;
    return AIError{.kind = *known, .details = details.toString()};
}

std::optional<ChatRecord::Message> message(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue role = object.value(QStringLiteral("role"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    const std::optional<QDateTime> when = date(object.value(QStringLiteral("date")));
    const auto note = optionalText(object, QStringLiteral("note"));
    if (!role.isString() || !text.isString() || !when || !note)
        return std::nullopt;
    return ChatRecord::Message{.role = role.toString(),
                               .text = text.toString(),
                               .date = *when,
                               .note = *note,
                               .failure = failure(object.value(QStringLiteral("failure")))};
}

} // namespace

QByteArray ChatRecord::encode() const
{
    QJsonArray list;
    for (const Message &m : messages) {
        QJsonObject object{{QStringLiteral("date"), dateText(m.date)},
                           {QStringLiteral("role"), m.role},
                           {QStringLiteral("text"), m.text}};
        if (m.note)
            object.insert(QStringLiteral("note"), *m.note);
        if (m.failure) {
            object.insert(QStringLiteral("failure"),
                          QJsonObject{{QStringLiteral("details"), m.failure->details},
                                      {QStringLiteral("kind"), AIError::rawValue(m.failure->kind)}});
        }
        list.append(object);
    }
    QJsonObject record{{QStringLiteral("messages"), list}};
    if (sessionID)
        record.insert(QStringLiteral("sessionID"), *sessionID);
    if (inFlight) {
        QJsonObject mark{{QStringLiteral("startedAt"), dateText(inFlight->startedAt)}};
        if (inFlight->sessionID)
            mark.insert(QStringLiteral("sessionID"), *inFlight->sessionID);
        record.insert(QStringLiteral("inFlight"), mark);
    }
    return KVSupport::JsonWriter::write(record, KVSupport::JsonWriter::prettySorted());
}

std::optional<ChatRecord> ChatRecord::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue list = object.value(QStringLiteral("messages"));
    if (!list.isArray())
        return std::nullopt;
    ChatRecord record;
    for (const QJsonValue &value : list.toArray()) {
        std::optional<Message> m = message(value);
        if (!m)
            return std::nullopt;
        record.messages.append(std::move(*m));
    }

    const auto session = optionalText(object, QStringLiteral("sessionID"));
    if (!session)
        return std::nullopt;
    record.sessionID = *session;

    const QJsonValue mark = object.value(QStringLiteral("inFlight"));
    if (!mark.isUndefined() && !mark.isNull()) {
        if (!mark.isObject())
            return std::nullopt;
        const QJsonObject markObject = mark.toObject();
        const std::optional<QDateTime> startedAt = date(markObject.value(QStringLiteral("startedAt")));
        const auto markSession = optionalText(markObject, QStringLiteral("sessionID"));
        if (!startedAt || !markSession)
            return std::nullopt;
        record.inFlight = InFlight{.startedAt = *startedAt, .sessionID = *markSession};
    }
    return record;
}
