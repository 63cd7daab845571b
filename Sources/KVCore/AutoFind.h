#pragma once

#include "AIError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Every decision of automatic discovery as plain values: whether it may run
// now, which recording is searched next and why others are passed over, how
// an outcome is recorded, when a failure is retried or given up, and which
// clips are rendered automatically in which order. Facts, records and the
// current time come in as arguments; nothing here touches a file or a clock.
namespace AutoFind {

inline constexpr double minDuration = 180.0; // seconds
inline constexpr int renderCap = 8;
inline constexpr int maxAttempts = 2;
inline constexpr double retryDelay = 1800.0; // seconds

// The facts of one recording, gathered afresh for every evaluation.
struct Candidate
{
    QString stem{};
    std::optional<QDateTime> startedAt{};
    std::optional<double> duration{}; // seconds
    bool finished = false;
    bool transcribed = false;
    bool hasShortlist = false;
    bool offloaded = false;
    bool videoMissing = false;
    std::optional<QDateTime> endedAt{};
    bool hasReels = false;
    bool adopted = false;
};

enum class Outcome { Found, NoMoments, Failed };
QString rawValue(Outcome outcome);
std::optional<Outcome> outcomeFromRaw(const QString &raw);

// What automatic discovery remembers about one recording.
struct Record
{
    int attempts = 0;
    std::optional<QDateTime> lastAttempt{};
    std::optional<Outcome> outcome{};
    int clips = 0;
    std::optional<QString> reason{};
    std::optional<QStringList> renderQueue{};
    std::optional<QStringList> renderTried{};
    std::optional<QString> renderFailed{};

    bool operator==(const Record &) const = default;
};

using Records = QHash<QString, Record>;

struct Gates
{
    bool enabled = false;
    bool recordingInProgress = false;
    bool busy = false;
    bool aiPaused = false;
};

enum class Wait { Disabled, AI, Recording, Busy };

enum class Skip {
    Unavailable,
    NotFinished,
    NotTranscribed,
    UnknownLength,
    TooShort,
    TooOld,
    AlreadyShortlisted,
    Done,
    WaitingRetry,
    GaveUp,
};

// One clip of a shortlist as the render picks see it.
struct Pick
{
    QString id{};
    bool recommended = false;
};

// Why nothing may start now, first reason wins: disabled, ai, recording, busy.
std::optional<Wait> wait(const Gates &gates);

// Why this recording is not searched now; none when it is eligible.
std::optional<Skip> skipReason(const Candidate &candidate, const std::optional<Record> &record,
                               const std::optional<QDateTime> &since, const QDateTime &now);

// The stem of the eligible candidate with the latest start (the first of
// equal ones; no start counts as the distant past), or none.
std::optional<QString> next(const QList<Candidate> &candidates, const Records &records,
                            const std::optional<QDateTime> &since, const QDateTime &now);

// The record after one more search: render state cleared, one more attempt.
Record record(const std::optional<Record> &previous, Outcome outcome, int clips, const std::optional<QString> &error,
              const QDateTime &now);

// Whether a failed search counts toward `maxAttempts`: every failure but an
// AI service that was unreachable or busy (those pause automatic runs).
// None: the failure is no AI error.
bool countsAsAttempt(std::optional<AIError::Kind> kind);

// The reason shown to the user: trimmed, cut to 160 characters, or
// "Something went wrong." for an empty text, a JSON body or a stack trace.
QString failureReason(const QString &text);

// The recommended unrendered clips (else only the first unrendered one), at
// most `cap`, in shortlist order. Reel files carry upper-cased ids, so ids
// are compared in their normal form.
QStringList renderPicks(const QList<Pick> &clips, const QSet<QString> &rendered, int cap);

// The first queued id not tried yet, while the last search found clips and
// no render failed.
std::optional<QString> nextRender(const std::optional<Record> &record);

// The records map as stored in the user defaults: compact JSON keyed by
// stem, "lastAttempt" as seconds since 2001-01-01T00:00:00Z. Decoding fails
// as a whole on any record without "attempts" or "clips" or with a value of
// the wrong type.
QJsonObject recordsToJson(const Records &records);
std::optional<Records> recordsFromJson(const QJsonValue &value);
QByteArray encodeRecords(const Records &records);
std::optional<Records> decodeRecords(const QByteArray &bytes);

// Seconds since 2001-01-01T00:00:00Z and back.
double referenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

} // namespace AutoFind
