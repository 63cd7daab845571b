#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Reconciler {

// One post as Buffer reports it.
struct RemotePost
{
    QString id{};
    QString channelID{};
    QString status{}; // lower-cased by the reader; empty when Buffer gave none
    std::optional<QDateTime> dueAt{};
    std::optional<QString> text{}; // only when the read asked for it

    bool operator==(const RemotePost &) const = default;

    // Exact comparisons: the reader has already lower-cased the status.
    bool isDraft() const { return status == u"draft"; }
    bool isSent() const { return status == u"sent" || status == u"published"; }
    bool isError() const { return status == u"error" || status == u"failed"; }
    bool isQueued() const
    {
        return status == u"scheduled" || status == u"sending" || status == u"needs_approval" || status == u"pending";
    }
};

} // namespace Reconciler
