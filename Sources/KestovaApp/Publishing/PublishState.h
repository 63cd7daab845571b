#pragma once

#include "Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// state/schedule.json: what publish jobs did, so that a job run again posts
// nothing twice, a video is not uploaded again while its hosted copy is
// usable, and an automatic posting time avoids days already taken. Written
// only by holders of scheduler.lock.
struct PublishState
{
    struct Posted
    {
        QDateTime dueAt;
        QString postId;

        bool operator==(const Posted &) const = default;
    };

    struct Upload
    {
        QString url;
        QDateTime uploadedAt;

        bool operator==(const Upload &) const = default;
    };

    // How long records are kept.
    static constexpr qint64 slotKeepSeconds = 86400;
    static constexpr qint64 temporaryUploadKeepSeconds = 216000;
    static constexpr qint64 uploadKeepSeconds = 1123200;

    QList<Scheduler::Slot> slots{};
    QMap<QString, QMap<QString, Posted>> posted{}; // job key → channel id → post
    QMap<QString, Upload> uploads{};               // video SHA-256 → hosted copy

    bool operator==(const PublishState &) const = default;

    enum class Reading { missing, undecodable, decoded };

    struct Loaded;

    // The file's state, or the empty state when it is missing or does not
    // decode; `reading` tells the two apart, so that an undecodable file can
    // be set aside before a save replaces it.
    static Loaded load(const QString &path);

    static std::optional<PublishState> decode(const QByteArray &data);
    QByteArray encoded() const;

    // Writes the file atomically, its folder made 0700 when missing; the
    // error text when that fails.
    std::optional<QString> save(const QString &path) const;

    // Drops slots due more than a day ago and uploads past their hosting's
    // keeping time; posted entries stay.
    void prune(const QDateTime &now);
};

struct PublishState::Loaded
{
    PublishState state;
    Reading reading = Reading::missing;
};
