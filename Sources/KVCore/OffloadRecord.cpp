#include "OffloadRecord.h"

#include "InternetDate.h"
#include "JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <variant>

namespace {

using KVSupport::InternetDate::Fraction;

std::optional<QDateTime> wholeSecondDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return KVSupport::InternetDate::parse(value.toString(), Fraction::Refused);
}

// A JSON integer: a number without a fraction that fits 64 bits.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return value.toInteger(qint64(number));
}

// One record, or the reason it is not one.
std::variant<OffloadRecord, QString> decodeRecord(const QJsonValue &value)
{
    if (!value.isObject())
        return QStringLiteral("a record is not a JSON object");
    const QJsonObject object = value.toObject();
    OffloadRecord record;

    const std::optional<QDateTime> offloadedAt = wholeSecondDate(object.value(u"offloadedAt"));
    if (!offloadedAt)
        return QStringLiteral("\"offloadedAt\" is missing or not a date");
    record.offloadedAt = *offloadedAt;

    const std::optional<qint64> sizeBefore = integer(object.value(u"sizeBefore"));
    if (!sizeBefore)
        return QStringLiteral("\"sizeBefore\" is missing or not an integer");
    record.sizeBefore = *sizeBefore;

    const QJsonValue duration = object.value(u"duration");
    if (!duration.isUndefined() && !duration.isNull()) {
        if (!duration.isDouble())
            return QStringLiteral("\"duration\" is not a number");
        record.duration = duration.toDouble();
    }

    const QJsonValue startedAt = object.value(u"startedAt");
    if (!startedAt.isUndefined() && !startedAt.isNull()) {
        record.startedAt = wholeSecondDate(startedAt);
        if (!record.startedAt)
            return QStringLiteral("\"startedAt\" is not a date");
    }

    const QJsonValue videoName = object.value(u"videoName");
    if (!videoName.isString())
        return QStringLiteral("\"videoName\" is missing or not a text");
    record.videoName = videoName.toString();
    return record;
}

QString utcText(const QDateTime &moment)
{
    return KVSupport::InternetDate::format(moment.toUTC());
}

} // namespace

OffloadRecord::Decoded OffloadRecord::decodeFile(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {.records = {}, .error = QStringLiteral("not JSON: ") + parseError.errorString()};
    if (!document.isObject())
        return {.records = {}, .error = QStringLiteral("not a JSON object")};
    const QJsonObject object = document.object();
    Map records;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::variant<OffloadRecord, QString> record = decodeRecord(it.value());
        if (const QString *reason = std::get_if<QString>(&record))
            return {.records = {}, .error = QStringLiteral("record \"%1\": %2").arg(it.key(), *reason)};
        records.insert(it.key(), std::get<OffloadRecord>(record));
    }
    return {.records = records, .error = {}};
}

std::optional<QByteArray> OffloadRecord::encodeFile(const Map &records)
{
    QJsonObject file;
    for (auto it = records.begin(); it != records.end(); ++it) {
        const OffloadRecord &record = it.value();
        if (!record.offloadedAt.isValid() || (record.startedAt && !record.startedAt->isValid()) ||
            (record.duration && !std::isfinite(*record.duration)))
            return std::nullopt;
        QJsonObject object{
            {QStringLiteral("offloadedAt"), utcText(record.offloadedAt)},
            {QStringLiteral("sizeBefore"), QJsonValue(record.sizeBefore)},
            {QStringLiteral("videoName"), record.videoName},
        };
        if (record.duration)
            object.insert(QStringLiteral("duration"), *record.duration);
        if (record.startedAt)
            object.insert(QStringLiteral("startedAt"), utcText(*record.startedAt));
        file.insert(it.key(), object);
    }
    return KVSupport::JsonWriter::write(file, KVSupport::JsonWriter::prettySorted(true));
}
