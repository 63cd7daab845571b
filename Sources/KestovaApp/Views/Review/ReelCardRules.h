#pragma once

#include "Lifecycle.h"
#include "Publishing/PublishJob.h"
#include "ReelEntry.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// What one rendered reel's card and status badge show and allow, as pure
// functions of its lifecycle, its ledger entry and the grid's block.
namespace ReelCardRules {

inline const QString liveRerenderHelp =
    QStringLiteral("Already scheduled or posted in Buffer — delete the post there first to re-render it.");
inline const QString rejectedRerenderHelp = QStringLiteral("Rejected reels aren't re-rendered.");
// The badge while the ledger is not known: nothing is offered on the empty
// one it would read as.
inline const QString unknownBadge = QStringLiteral("Review state unknown");

// One review button of the card.
struct ReviewButton
{
    enum class Action { Approve, Reject, Retry, Undo };
    QString text;
    Action action;
    bool gold = false;
    QString help{};
    bool operator==(const ReviewButton &) const = default;
};
QList<ReviewButton> reviewButtons(const Lifecycle &lifecycle);

// Why the reel cannot be made again, or none.
std::optional<QString> rerenderHelp(const ReelEntry &entry, const std::optional<QString> &block);

// "Re-rendering…", "Re-rendered <long date>", or empty.
QString rerenderNote(const ReelEntry &entry);

// The context menu's "Approve" and "Reject".
bool canApprove(const Lifecycle &lifecycle);
bool canReject(const Lifecycle &lifecycle);

// The look the reel is rendered in: the user's pick for the reel id, else
// the proposal of the shortlist clip of that id, when the pool's known
// templates hold it; else the first of them; "boxed" without any.
QString currentLook(const std::optional<QString> &choice, const QStringList &pool, const QSet<QString> &known);

// The status badge: the pill's words, the colour's name in the palette
// ("faint", "gold2", "green", "red"), and the one line of detail.
// A scheduled date reads as the locale writes "EEEdMMMHHmm" in the zone.
QString badgeText(const Lifecycle &lifecycle, const ReelEntry &entry,
                  const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());
QString badgeTint(const Lifecycle &lifecycle);
// The names of the channels that carry the reel (failed posts left out,
// unknown ids dropped, sorted by code point, first name of an id wins).
QString channelLine(const ReelEntry &entry, const QList<PublishJob::Channel> &saved);
struct Detail
{
    enum class Kind { None, Channels, Note, Error };
    Kind kind = Kind::None;
    QString text{};
    bool operator==(const Detail &) const = default;
};
Detail badgeDetail(const Lifecycle &lifecycle, const ReelEntry &entry, const QList<PublishJob::Channel> &saved);

} // namespace ReelCardRules
