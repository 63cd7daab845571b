#pragma once

#include "Ledger/LedgerFile.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A Buffer write whose answer was lost and could not be settled: the post
// may exist in Buffer. The item's post on that channel is marked failed
// with mayExistSentence, keeping the draft id it started from, so no pass
// and no schedule run sends anything more for the item until the user has
// checked Buffer and retried it.
namespace PostMayExist {

LedgerFile::Outcome record(const QString &stateRoot, const QString &key, const QString &channelID,
                           const std::optional<QString> &draftID, const QDateTime &now);

} // namespace PostMayExist
