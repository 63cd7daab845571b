#pragma once

#include "RenderSpec.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The persistent render queue (renderqueue.json): reel jobs waiting, running
// or failed, the one-time flag of the chat catch-up, and per batch the count
// of finished renders that lets a card show "2 of 3". A plain value: the
// current time is handed in, and its one owner saves it.
struct RenderQueueState
{
    enum class Status { Queued, Rendering, Failed };

    // A job is the pair (stem, id); the id is stored normalised.
    struct Job
    {
        QString stem;
        QString id;
        RenderSpec::Kind kind = RenderSpec::Kind::Render;
        Status status = Status::Queued;
        std::optional<QString> reason{}; // only while failed
        QDateTime addedAt{};
        QString batch{};

        bool operator==(const Job &) const = default;
    };

    // What a reel's card shows while its job is in the queue.
    struct CardState
    {
        enum class Kind { Queued, Rendering, Failed };
        Kind kind = Kind::Queued;
        int n = 0;        // Rendering: position within the batch…
        int of = 0;       // …out of this many
        QString reason{}; // Failed

        static CardState queued() { return {}; }
        static CardState rendering(int n, int of) { return {Kind::Rendering, n, of, {}}; }
        static CardState failed(const QString &reason) { return {Kind::Failed, 0, 0, reason}; }

        bool operator==(const CardState &) const = default;
    };

    QList<Job> jobs{};
    std::optional<bool> importedChats{};
    std::optional<QMap<QString, int>> finishedInBatch{};

    bool operator==(const RenderQueueState &) const = default;

    // Appends a queued job for each new normalised id (repeats and empty ids
    // skipped, a failed job replaced, a pending one left alone); the ids
    // added, in order.
    QStringList enqueue(const QString &stem, const QStringList &ids, RenderSpec::Kind kind, const QDateTime &now,
                        const QString &batch);
    bool isRendering() const;
    // The earliest queued job, none while one is rendering.
    std::optional<Job> next() const;
    void start(const Job &job);
    // A started job that could not run (another process is building its
    // reel) waits again, in its place.
    void requeue(const Job &job);
    // Removes the job, or with a failure text marks it failed in place.
    void finish(const Job &job, const std::optional<QString> &failure);
    // Removes the failed jobs of that reel (never a queued or rendering one).
    void dismiss(const QString &stem, const QString &id);
    // After a restart: rendering jobs are queued again, and queued first
    // renders whose reel exists (`rendered` of the stem) are dropped.
    void recover(const std::function<QSet<QString>(const QString &stem)> &rendered);
    std::optional<CardState> card(const QString &stem, const QString &id) const;
    QSet<QString> pendingIDs(const QString &stem) const;
    // Counts a successful finish in its batch (before `finish` removes it).
    void noteFinished(const Job &job);

    // renderqueue.json: pretty, sorted keys, dates as ISO 8601 in UTC.
    QByteArray encode() const;
    // None when the bytes are not such a file (a missing required key, an
    // unknown kind or status, a bad date).
    static std::optional<RenderQueueState> decode(const QByteArray &bytes);

    static QString statusName(Status status);
    static std::optional<Status> statusFromName(const QString &name);
};
