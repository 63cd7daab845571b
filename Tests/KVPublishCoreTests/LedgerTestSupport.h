#pragma once

// Dates and small ledgers for the ledger's tests.

#include "ReelLedger.h"

#include "InternetDate.h"

#include <QDateTime>

#include <gtest/gtest.h>

// An internet date-time, fractions allowed; a bad literal fails the test.
inline QDateTime at(const char *text)
{
    const auto moment =
        KVSupport::InternetDate::parse(QString::fromLatin1(text), KVSupport::InternetDate::Fraction::Accepted);
    if (!moment)
        ADD_FAILURE() << "bad date literal " << text;
    return moment.value_or(QDateTime());
}

inline ChannelPost post(ChannelPost::Status status, const char *dueAt = "2025-03-14T10:00:00Z",
                        const char *postId = "p1")
{
    return ChannelPost{.postId = QString::fromLatin1(postId), .dueAt = at(dueAt), .status = status, .verified = true};
}

inline void PrintTo(const ChannelPost &post, std::ostream *os)
{
    *os << "post(" << post.postId.value_or(QStringLiteral("-")).toStdString() << ", "
        << ChannelPost::statusText(post.status).toStdString() << ", due "
        << post.dueAt.toString(Qt::ISODateWithMs).toStdString() << ", verified " << post.verified << ")";
}

inline void PrintTo(const ReelEntry &entry, std::ostream *os)
{
    *os << "entry(" << int(entry.review) << ", " << entry.posts.size() << " posts, failures " << entry.failures << ")";
}

inline void PrintTo(const ReelLedger &ledger, std::ostream *os)
{
    *os << "ledger of " << ledger.reels.size() << " entries";
    if (const auto bytes = ledger.encode())
        *os << ":\n" << bytes->toStdString();
}
