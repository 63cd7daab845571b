#pragma once

#include "ReelLedger.h"

#include <QString>
#include <QStringList>

// Hosted media that ledger posts point to. One hosted copy can serve several
// posts (a post's image goes to every channel that takes the post), so a copy
// is only let go once every post that carries it has been posted.
namespace HostedMedia {

// True when a draft or scheduled post carries `url`: Buffer may still need
// the hosted copy.
bool isCarried(const ReelLedger &ledger, const QString &url);

// The URLs, each once, carried by a posted post whose copy is not marked
// released, and by no draft or scheduled post. Ordered by key, then channel.
QStringList releasable(const ReelLedger &ledger);

// Marks every posted post that carries `url` released; true when something
// changed.
bool markReleased(ReelLedger &ledger, const QString &url);

} // namespace HostedMedia
