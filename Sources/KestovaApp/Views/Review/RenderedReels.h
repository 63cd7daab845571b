#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ReviewStore;
struct ReelLedger;
struct Lifecycle;

namespace RenderedReels {

// The grid's rules over the review store's ledger (no file read).
// The files with the rejected ones moved to the end, each group in order.
QStringList ordered(const QStringList &files, const ReelLedger &ledger);
// "<N> rendered · <P> to review · <C> scheduled or posted".
QString counts(const QList<Lifecycle> &lifecycles);
// Why no reel of the recording can be made again now, or none.
std::optional<QString> rerenderBlock(bool offloaded, bool videoMissing, bool busy);
// The width of one card: about three and a half cards fill the row.
double cardWidth(double availableWidth);

// The files that may still be made again (the first file of a reel id
// decides for all of them), in the given order.
QStringList rerenderable(const QStringList &files, const ReelLedger &ledger);

// The one way to ask for re-renders. Under the ledger's lock it marks as
// re-rendering only the files `rerenderable` still allows at that moment,
// then reloads the store and asks `rerender` (which answers the ids it
// queued or found already pending); the marks of ids it did not take are
// ended again, unfinished, in a second locked change. When the ledger
// allowed none of the files, the store's message says why. Nothing happens
// for an empty list.
using Rerender = std::function<QStringList(const QStringList &ids)>;
void sendRerender(const QStringList &files, ReviewStore &review, const Rerender &rerender);

} // namespace RenderedReels
