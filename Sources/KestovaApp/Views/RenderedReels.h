#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class ReviewStore;

namespace RenderedReels {

// The display title of a rendered reel file, from its name without
// extension: "04_my-point.mp4" gives "04 · My point" (a label of at most
// three characters before the first "_", then the rest with "-" as blanks
// and its first character upper-cased); any other name stays as it is.
// Pure: reads no file, safe on any thread.
QString title(const QString &file);

// The reel id of a reel file: the name without extension up to the first
// "_", empty parts left out ("07_big-idea.mp4" → "07", "_x_y.mp4" → "x",
// "clip.mp4" → "clip"). Pure.
QString reelID(const QString &file);

// The files, in the given order, whose ledger entry of `review` still
// allows a re-render (not rejected, nothing live in Buffer); files sharing
// a reel id go with the entry of the first of them. Main thread.
QStringList rerenderable(const QStringList &files, const ReviewStore &review);

// Marks every file as re-rendering in the ledger of `stateRoot` in one
// change, reloads `review`, then hands the reel ids (repeats dropped, first
// order kept) to `rerender`. Nothing at all for an empty list. Main thread.
void sendRerender(const QStringList &files, ReviewStore &review, const QString &stateRoot, const QDateTime &now,
                  const std::function<void(const QStringList &ids)> &rerender);

} // namespace RenderedReels
