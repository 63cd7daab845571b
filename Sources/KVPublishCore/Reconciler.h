#pragma once

#include "ReconcileReport.h"
#include "ReelLedger.h"
#include "RemotePost.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Keeping the ledger's channel posts in step with what Buffer reports.
namespace Reconciler {

// A scheduled post that Buffer no longer lists, on a channel whose sent
// history is not confirmed, counts as posted once this overdue.
inline constexpr double assumePostedAfter = 21600;

struct PostsPage
{
    QList<RemotePost> posts;
    std::optional<QString> next; // cursor of the next page
    bool operator==(const PostsPage &) const = default;
};

// One reply of Buffer's posts query; none when the page is unusable (not
// JSON, errors reported, the data path missing). A single unusable edge is
// dropped. Due times are cut to whole seconds in UTC, as the ledger keeps
// them, so that an unchanged Buffer time compares equal.
std::optional<PostsPage> parsePostsPage(const QByteArray &bytes);

// Whether a channel's sent history (newest first) was read back past
// `cutoff`, or to its end.
bool sentReadComplete(const QList<RemotePost> &sent, bool hasNextPage, const QDateTime &cutoff);

// How far back the channel's sent history must be read to see every draft
// or scheduled post of the ledger that Buffer may have sent.
std::optional<QDateTime> sentCutoff(const ReelLedger &ledger, const QString &channel);

// Folds Buffer's posts (per channel read) into the ledger. Channels missing
// from `remote` are not touched; `sentComplete` names the channels whose
// sent history was read far enough to trust that a missing post was deleted.
ReconcileReport reconcile(ReelLedger &ledger, const QHash<QString, QList<RemotePost>> &remote,
                          const QSet<QString> &sentComplete, const QDateTime &now,
                          const std::function<QString(const QDateTime &)> &noteDate);

} // namespace Reconciler
