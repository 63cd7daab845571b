#pragma once

#include "PrivateFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// state/scheduler-status.json: what the last scheduler pass saw and did,
// written at the end of every pass and read by the review store.
struct SchedulerStatus
{
    // One Buffer channel as the pass saw it.
    struct Channel
    {
        QString id{};
        QString name{};
        QString service{}; // network name as Buffer gives it (lower case)
        qint64 queued = 0;
        qint64 limit = 0;
        bool verified = false;
        bool enabled = false; // a channel the scheduler posts to
        std::optional<QString> error{};
        bool operator==(const Channel &) const = default;
    };

    struct Upcoming
    {
        std::optional<QString> reelKey{}; // the ledger key when the post is one of ours
        QString channelID{};
        QDateTime dueAt{};
        bool operator==(const Upcoming &) const = default;
    };

    QDateTime lastRun{};
    QString source{};              // "app", "background" or "selftest"
    std::optional<QString> gate{}; // why the pass stopped before creating drafts
    QList<Channel> channels{};
    QList<Upcoming> upcoming{};
    QMap<QString, QList<QDateTime>> emptySlots{}; // channel id → free posting times
    qint64 scheduledThisRun = 0;
    qint64 holesFilled = 0;
    qint64 postedFound = 0;
    qint64 deletedFound = 0;
    qint64 waiting = 0;
    std::optional<qint64> drafts{};
    QStringList errors{};

    bool operator==(const SchedulerStatus &) const = default;

    struct Decoded;
    // Strict: every key but "gate", "drafts", "error" and "reelKey" is
    // required with its type; unknown keys are ignored.
    static Decoded decode(const QByteArray &bytes);
    // Pretty-printed, keys sorted, "/" escaped, dates in UTC with whole
    // seconds; none when a date has no such form.
    std::optional<QByteArray> encode() const;

    // root/scheduler-status.json; none when missing or not decodable.
    static std::optional<SchedulerStatus> load(const QString &root);
    // Crash-safe; callers may drop the error: the previous file stays whole.
    std::optional<KVSupport::PrivateFile::Error> save(const QString &root) const;
};

struct SchedulerStatus::Decoded
{
    std::optional<SchedulerStatus> status;
    QString error; // which key failed and why
};
