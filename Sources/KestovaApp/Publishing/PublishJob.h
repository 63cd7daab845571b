#pragma once

#include "Publishing/InvalidJobReason.h"
#include "PublishChannel.h"
#include "Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// One job of the publish queue, validated from a job file that a tool outside
// the app dropped into publish-queue/. Its video is a private copy taken
// before anything is uploaded, never the file the job named.
struct PublishJob
{
    // One Buffer channel (the record of the saved channel list).
    using Channel = PublishChannel;

    // When to post: at that time, or none for a slot the publisher chooses.
    using When = std::optional<QDateTime>;

    // The largest video a job may name, and the chunk it is copied in.
    static constexpr qint64 maximumVideoBytes = 1073741824;
    static constexpr qint64 copyChunkBytes = 1048576;
    static constexpr qsizetype maximumCaptionCharacters = 2200;

    QString video;   // the private copy
    QString caption; // as the job file holds it, not trimmed
    When when{};
    bool draft = false;
    QList<Channel> channels{};

    using Validated = std::variant<PublishJob, InvalidJobReason>;

    // The job of a job file's bytes, or the first reason it is refused.
    // `root` is where relative "video" paths start; every video must lie in
    // `outputDir`; copies go to `tmpDir`.
    static Validated validate(const QByteArray &data, const QString &root, const QString &outputDir,
                              const QList<Channel> &allowedChannels, const QString &tmpDir, const Scheduler &scheduler,
                              const QDateTime &now);

    // A fresh private copy (tmpDir/<UPPER-UUID>.mp4, 0600) of a regular,
    // singly linked .mp4 file of 1 byte to 1 GiB whose real location lies in
    // the real output folder; nothing when any of that fails. Every check
    // looks at the opened file, and the copy reads from it, so a file swapped
    // after the checks is never the one copied.
    static std::optional<QString> capture(const QString &video, const QString &outputDir, const QString &tmpDir);

    // Deletes the private copy; a failure is ignored.
    void discard() const;
};
