#pragma once

#include "Publishing/InvalidJobReason.h"
#include "Publishing/PublishErrorCode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The outcome of one publish job, written to publish-queue/done/<id>.json.
struct PublishResult
{
    struct ChannelResult
    {
        enum class Status { scheduled, draft, skipped, failed, approved };

        QString service;
        QString name;
        Status status = Status::failed;
        std::optional<QString> dueAt{}; // UTC, whole seconds, "Z"
        std::optional<QString> postId{};
        std::optional<PublishErrorCode> errorCode{};
        // Buffer's id of the job channel. Kept in memory only, so that a
        // result is matched to its channel by id, never by name and service
        // (two channels may share both); not part of the result file.
        QString channelID{};
        // Buffer may hold the post though its answer was lost (in memory
        // only, for the run's report).
        bool mayExist = false;

        bool operator==(const ChannelResult &) const = default;
    };

    QString id;
    QList<ChannelResult> channels{};
    std::optional<PublishErrorCode> errorCode{};
    std::optional<InvalidJobReason> reason{};
    std::optional<QString> hosting{};

    bool operator==(const PublishResult &) const = default;

    // A refused job: no channels, "invalid_job" and the reason.
    static PublishResult refused(const QString &id, InvalidJobReason reason);

    // Pretty-printed, keys sorted, optional fields left out.
    QByteArray encoded() const;
    // The same keys read back; nothing for a file of another form.
    static std::optional<PublishResult> decode(const QByteArray &data);
};

QString rawValue(PublishResult::ChannelResult::Status status);
std::optional<PublishResult::ChannelResult::Status> channelStatus(QStringView raw);
