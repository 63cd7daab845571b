#include "AutoFind.h"

#include "ClipID.h"
#include "Graphemes.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace AutoFind {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 2147483647.0)
        return std::nullopt;
    return int(number);
}

// Absent or null reads as absent; another type fails.
template <typename T, typename Read>
bool optionalField(const QJsonObject &object, const char *key, std::optional<T> &out, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    out = read(value);
    return out.has_value();
}

std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

std::optional<Record> decodeRecord(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto attempts = wholeNumber(object.value(QStringLiteral("attempts")));
    const auto clips = wholeNumber(object.value(QStringLiteral("clips")));
    if (!attempts || !clips)
        return std::nullopt;
    Record record{.attempts = *attempts, .clips = *clips};
    const auto text = [](const QJsonValue &v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; };
    const bool ok =
        optionalField(object, "lastAttempt", record.lastAttempt,
                      [](const QJsonValue &v) {
                          return v.isDouble() && std::isfinite(v.toDouble())
                                     ? std::optional(fromReferenceSeconds(v.toDouble()))
                                     : std::nullopt;
                      }) &&
        optionalField(object, "outcome", record.outcome,
                      [](const QJsonValue &v) { return v.isString() ? outcomeFromRaw(v.toString()) : std::nullopt; }) &&
        optionalField(object, "reason", record.reason, text) &&
        optionalField(object, "renderQueue", record.renderQueue, textList) &&
        optionalField(object, "renderTried", record.renderTried, textList) &&
        optionalField(object, "renderFailed", record.renderFailed, text);
    return ok ? std::optional(record) : std::nullopt;
}

QJsonObject encodeRecord(const Record &record)
{
    QJsonObject object{{QStringLiteral("attempts"), record.attempts}, {QStringLiteral("clips"), record.clips}};
    if (record.lastAttempt)
        object.insert(QStringLiteral("lastAttempt"), referenceSeconds(*record.lastAttempt));
    if (record.outcome)
        object.insert(QStringLiteral("outcome"), rawValue(*record.outcome));
    if (record.reason)
        object.insert(QStringLiteral("reason"), *record.reason);
    if (record.renderQueue)
        object.insert(QStringLiteral("renderQueue"), QJsonArray::fromStringList(*record.renderQueue));
    if (record.renderTried)
        object.insert(QStringLiteral("renderTried"), QJsonArray::fromStringList(*record.renderTried));
    if (record.renderFailed)
        object.insert(QStringLiteral("renderFailed"), *record.renderFailed);
    return object;
}

} // namespace

QString rawValue(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Found:
        return QStringLiteral("found");
    case Outcome::NoMoments:
        return QStringLiteral("noMoments");
    case Outcome::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<Outcome> outcomeFromRaw(const QString &raw)
{
    for (Outcome outcome : {Outcome::Found, Outcome::NoMoments, Outcome::Failed}) {
        if (rawValue(outcome) == raw)
            return outcome;
    }
    return std::nullopt;
}

std::optional<Wait> wait(const Gates &gates)
{
    if (!gates.enabled)
        return Wait::Disabled;
    if (gates.aiPaused)
        return Wait::AI;
    if (gates.recordingInProgress)
        return Wait::Recording;
    if (gates.busy)
        return Wait::Busy;
    return std::nullopt;
}

std::optional<Skip> skipReason(const Candidate &candidate, const std::optional<Record> &record,
                               const std::optional<QDateTime> &since, const QDateTime &now)
{
    if (candidate.offloaded || candidate.videoMissing)
        return Skip::Unavailable;
    if (!candidate.finished)
        return Skip::NotFinished;
    if (!candidate.transcribed)
        return Skip::NotTranscribed;
    if (candidate.hasShortlist || candidate.hasReels)
        return Skip::AlreadyShortlisted;
    if (!candidate.duration)
        return Skip::UnknownLength;
    if (*candidate.duration < minDuration)
        return Skip::TooShort;
    if (!candidate.adopted && since) {
        const QDateTime date = candidate.endedAt.value_or(candidate.startedAt.value_or(distantPast()));
        if (date < *since)
            return Skip::TooOld;
    }
    if (record) {
        if (record->outcome == Outcome::Found || record->outcome == Outcome::NoMoments)
            return Skip::Done;
        if (record->attempts >= maxAttempts)
            return Skip::GaveUp;
        if (record->outcome == Outcome::Failed && record->lastAttempt &&
            double(record->lastAttempt->msecsTo(now)) / 1000.0 < retryDelay)
            return Skip::WaitingRetry;
    }
    return std::nullopt;
}

std::optional<QString> next(const QList<Candidate> &candidates, const Records &records,
                            const std::optional<QDateTime> &since, const QDateTime &now)
{
    const Candidate *chosen = nullptr;
    QDateTime chosenDate;
    for (const Candidate &candidate : candidates) {
        const auto found = records.constFind(candidate.stem);
        const std::optional<Record> record = found == records.constEnd() ? std::nullopt : std::optional<Record>(*found);
        if (skipReason(candidate, record, since, now))
            continue;
        const QDateTime date = candidate.startedAt.value_or(distantPast());
        if (!chosen || date > chosenDate) {
            chosen = &candidate;
            chosenDate = date;
        }
    }
    return chosen ? std::optional(chosen->stem) : std::nullopt;
}

Record record(const std::optional<Record> &previous, Outcome outcome, int clips, const std::optional<QString> &error,
              const QDateTime &now)
{
    Record result = previous.value_or(Record{});
    result.renderQueue.reset();
    result.renderTried.reset();
    result.renderFailed.reset();
    result.attempts += 1;
    result.lastAttempt = now;
    result.outcome = outcome;
    result.clips = clips;
    result.reason = error ? std::optional(failureReason(*error)) : std::nullopt;
    return result;
}

bool countsAsAttempt(std::optional<AIError::Kind> kind)
{
    return kind != AIError::Kind::Offline && kind != AIError::Kind::Server;
}

QString failureReason(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('{')) || trimmed.contains(QStringLiteral("stop_reason")) ||
        trimmed.contains(QStringLiteral("\n    at ")))
        return QStringLiteral("Something went wrong.");
    return KVSupport::Graphemes::left(trimmed, 160);
}

QStringList renderPicks(const QList<Pick> &clips, const QSet<QString> &rendered, int cap)
{
    QSet<QString> renderedIDs;
    for (const QString &id : rendered)
        renderedIDs.insert(ClipID::normalized(id));

    QList<Pick> unrendered;
    for (const Pick &clip : clips) {
        if (!renderedIDs.contains(ClipID::normalized(clip.id)))
            unrendered.append(clip);
    }
    QStringList picks;
    for (const Pick &clip : unrendered) {
        if (clip.recommended)
            picks << clip.id;
    }
    if (picks.isEmpty() && !unrendered.isEmpty())
        picks << unrendered.front().id;
    return cap <= 0 ? QStringList() : picks.mid(0, cap);
}

std::optional<QString> nextRender(const std::optional<Record> &record)
{
    if (!record || record->outcome != Outcome::Found || record->renderFailed || !record->renderQueue)
        return std::nullopt;
    const QStringList tried = record->renderTried.value_or(QStringList());
    for (const QString &id : *record->renderQueue) {
        if (!tried.contains(id))
            return id;
    }
    return std::nullopt;
}

QJsonObject recordsToJson(const Records &records)
{
    QJsonObject object;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it)
        object.insert(it.key(), encodeRecord(it.value()));
    return object;
}

std::optional<Records> recordsFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Records records;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto record = decodeRecord(it.value());
        if (!record)
            return std::nullopt;
        records.insert(it.key(), *record);
    }
    return records;
}

QByteArray encodeRecords(const Records &records)
{
    return KVSupport::JsonWriter::write(recordsToJson(records), KVSupport::JsonWriter::compact());
}

std::optional<Records> decodeRecords(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return recordsFromJson(document.object());
}

double referenceSeconds(const QDateTime &date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

} // namespace AutoFind
