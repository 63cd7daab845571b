#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

// What the review views show for a reel or post, derived from its ledger
// entry and never stored.
struct Lifecycle
{
    // Live posts in Buffer: `next` is the earliest due time of the scheduled
    // ones, `partial` is true while some target channel has nothing beyond
    // a draft.
    struct Scheduled
    {
        std::optional<QDateTime> next{};
        bool partial = false;
        bool operator==(const Scheduled &) const = default;
    };
    struct Failed
    {
        QString reason;
        bool operator==(const Failed &) const = default;
    };
    struct Pending
    {
        bool operator==(const Pending &) const = default;
    };
    struct ApprovedWaiting
    {
        bool operator==(const ApprovedWaiting &) const = default;
    };
    struct Posted
    {
        bool operator==(const Posted &) const = default;
    };
    struct Rejected
    {
        bool operator==(const Rejected &) const = default;
    };

    std::variant<Scheduled, Failed, Pending, ApprovedWaiting, Posted, Rejected> state{Pending{}};

    // Posted everywhere, or scheduled on every target channel.
    bool isCompleted() const;

    bool operator==(const Lifecycle &) const = default;
};
