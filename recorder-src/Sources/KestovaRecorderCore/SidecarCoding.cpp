#include "SidecarCoding.h"

#include <KVSupport/InternetDate.h>
#include <KVSupport/JsonWriter.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace SidecarCoding {

namespace {

const QString roomCodeKey = QStringLiteral("roomCode");
const QString startedAtKey = QStringLiteral("startedAt");
const QString endedAtKey = QStringLiteral("endedAt");
const QString videoDeviceKey = QStringLiteral("videoDevice");
const QString audioDeviceKey = QStringLiteral("audioDevice");
const QString fallbackUsedKey = QStringLiteral("fallbackUsed");
const QString interruptedKey = QStringLiteral("interrupted");
const QString notesKey = QStringLiteral("notes");
const QString sourceKey = QStringLiteral("source");
const QString callNameKey = QStringLiteral("callName");

KVSupport::JsonWriter::Options writerOptions()
{
    return KVSupport::JsonWriter::Options{
        .layout = KVSupport::JsonWriter::Layout::Pretty,
        .keyOrder = QStringList{roomCodeKey, startedAtKey, endedAtKey, videoDeviceKey, audioDeviceKey, fallbackUsedKey,
                                interruptedKey, notesKey, sourceKey, callNameKey} +
                    CallSource::jsonKeyOrder(),
        .escapeSlashes = false,
    };
}

QString dateText(const QDateTime &moment, const QTimeZone &timeZone)
{
    return KVSupport::InternetDate::format(KVSupport::InternetDate::inZone(moment, timeZone));
}

SidecarError error(SidecarError::Kind kind, const QString &codingPath, const QString &description)
{
    return SidecarError{.kind = kind, .codingPath = codingPath, .description = description};
}

// Reads the required or optional members of one object, remembering the
// first failure.
class Reader
{
public:
    explicit Reader(const QJsonObject &object) : m_object(object) {}

    const std::optional<SidecarError> &failure() const { return m_failure; }

    QString text(const QString &key) { return required(key, QJsonValue::String).toString(); }
    bool flag(const QString &key) { return required(key, QJsonValue::Bool).toBool(); }

    QDateTime date(const QString &key) { return parseDate(key, required(key, QJsonValue::String)); }

    std::optional<QDateTime> optionalDate(const QString &key)
    {
        const QJsonValue value = optional(key, QJsonValue::String);
        if (value.isUndefined())
            return std::nullopt;
        return parseDate(key, value);
    }

    std::optional<QString> optionalText(const QString &key)
    {
        const QJsonValue value = optional(key, QJsonValue::String);
        if (value.isUndefined())
            return std::nullopt;
        return value.toString();
    }

    QStringList texts(const QString &key)
    {
        const QJsonArray array = required(key, QJsonValue::Array).toArray();
        QStringList result;
        for (qsizetype index = 0; index < array.size(); ++index) {
            if (!array.at(index).isString()) {
                fail(SidecarError::Kind::typeMismatch, QStringLiteral("%1[%2]").arg(key).arg(index),
                     QStringLiteral("Expected a string."));
                return {};
            }
            result.append(array.at(index).toString());
        }
        return result;
    }

    std::optional<CallSource> source(const QString &key)
    {
        const QJsonValue value = optional(key, QJsonValue::Object);
        if (value.isUndefined())
            return std::nullopt;
        QString whyNot;
        std::optional<CallSource> result = CallSource::fromJson(value, &whyNot);
        if (!result)
            fail(SidecarError::Kind::dataCorrupted, key, whyNot);
        return result;
    }

private:
    void fail(SidecarError::Kind kind, const QString &key, const QString &description)
    {
        if (!m_failure)
            m_failure = error(kind, key, description);
    }

    QJsonValue required(const QString &key, QJsonValue::Type type)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined()) {
            fail(SidecarError::Kind::keyNotFound, key, QStringLiteral("No value associated with key \"%1\".").arg(key));
            return QJsonValue::Undefined;
        }
        if (value.type() != type) {
            fail(SidecarError::Kind::typeMismatch, key, QStringLiteral("Value of \"%1\" has the wrong type.").arg(key));
            return QJsonValue::Undefined;
        }
        return value;
    }

    // A missing key and a null both read as absent (Undefined).
    QJsonValue optional(const QString &key, QJsonValue::Type type)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return QJsonValue::Undefined;
        if (value.type() != type) {
            fail(SidecarError::Kind::typeMismatch, key, QStringLiteral("Value of \"%1\" has the wrong type.").arg(key));
            return QJsonValue::Undefined;
        }
        return value;
    }

    QDateTime parseDate(const QString &key, const QJsonValue &value)
    {
        if (!value.isString())
            return {};
        const QString text = value.toString();
        const std::optional<QDateTime> moment = KVSupport::InternetDate::parse(text);
        if (!moment) {
            fail(SidecarError::Kind::dataCorrupted, key, QStringLiteral("Not an ISO8601 internet date-time: ") + text);
            return {};
        }
        return *moment;
    }

    QJsonObject m_object;
    std::optional<SidecarError> m_failure;
};

} // namespace

QByteArray encode(const Sidecar &sidecar, const QTimeZone &timeZone)
{
    QJsonObject object{
        {roomCodeKey, sidecar.roomCode},
        {startedAtKey, dateText(sidecar.startedAt, timeZone)},
        {endedAtKey, sidecar.endedAt ? QJsonValue(dateText(*sidecar.endedAt, timeZone)) : QJsonValue(QJsonValue::Null)},
        {videoDeviceKey, sidecar.videoDevice},
        {audioDeviceKey, sidecar.audioDevice},
        {fallbackUsedKey, sidecar.fallbackUsed},
        {interruptedKey, sidecar.interrupted},
        {notesKey, QJsonArray::fromStringList(sidecar.notes)},
    };
    if (sidecar.source)
        object.insert(sourceKey, sidecar.source->toJson());
    if (sidecar.callName)
        object.insert(callNameKey, *sidecar.callName);
    return KVSupport::JsonWriter::write(object, writerOptions());
}

std::variant<Sidecar, SidecarError> decode(const QByteArray &data)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return error(SidecarError::Kind::notJSON, QString(), parseError.errorString());
    if (!document.isObject())
        return error(SidecarError::Kind::typeMismatch, QString(), QStringLiteral("Expected a JSON object."));

    Reader reader(document.object());
    Sidecar sidecar{
        .roomCode = reader.text(roomCodeKey),
        .startedAt = reader.date(startedAtKey),
        .endedAt = reader.optionalDate(endedAtKey),
        .videoDevice = reader.text(videoDeviceKey),
        .audioDevice = reader.text(audioDeviceKey),
        .fallbackUsed = reader.flag(fallbackUsedKey),
        .interrupted = reader.flag(interruptedKey),
        .notes = reader.texts(notesKey),
        .source = reader.source(sourceKey),
        .callName = reader.optionalText(callNameKey),
    };
    if (reader.failure())
        return *reader.failure();
    return sidecar;
}

} // namespace SidecarCoding
