#pragma once

#include "ReelLedger.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What offloading a call's source may move to the Trash, how much space it
// frees, which proposed clips it loses and whether the call needs no more
// work. Only asks the file system whether items exist and how large they
// are; any thread.
namespace OffloadPlan {

// The job-folder items an offload removes, in order: the transcription
// audio, the link to the recording's video and the pipeline's cut material.
const QStringList &jobFiles(); // "call.wav", "src.mp4", "cut"

// The items that exist, link or not (a dangling link counts, a missing path
// does not): <stem>.mp4 and <stem>.mov in `recordingsDir`, then each of
// `jobFiles` in workspace/jobs/<stem>. Audio-only media is never a target.
QStringList targets(const QString &stem, const QString &recordingsDir, const QString &workspace);

// The bytes of the regular files among `items`, and of every regular file
// at any depth below a folder among them; links (followed nowhere) and
// anything unreadable add nothing.
qint64 size(const QStringList &items);

// The proposed ids, in order and with their repeats, that have no rendered
// reel. Ids name one clip when their `ClipID` normal forms match: the
// pipeline names reel files after the upper-cased id.
QStringList unrenderedProposals(const QStringList &proposed, const QSet<QString> &rendered);

// True when the call has rendered reels, nothing proposed is left to render
// and every reel is handled (`ReelLedger::isHandled` over `channels`).
bool isFullyHandled(const QStringList &reelKeys, const QStringList &unrendered, const ReelLedger &ledger,
                    const QStringList &channels);

} // namespace OffloadPlan
