#pragma once

#include "Library/RecordingStore.h"
#include "OffloadRecord.h"
#include "Recording.h"
#include "ReelLedger.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Offloading a call's source to free space: its video and the large files of
// its job folder (OffloadPlan) go to the Trash, one still of the call stays
// in the state folder's stills/, and an offload record notes what was there
// (offloaded.json). The sidecar, transcript, shortlist, reels, posts, chat
// and ledger entries stay; the call is listed without video afterwards.
namespace Offload {

// What the clip search proposed for a call, in shortlist order, and the ids
// of the clips that have a rendered reel (as the reel files name them).
struct Clips
{
    struct Proposal
    {
        QString id;
        QString title;
    };
    QList<Proposal> proposed;
    QSet<QString> rendered;
};

// Work on a call that an offload must not cut short.
struct Busy
{
    std::function<bool(const QString &stem)> transcribing{};                 // queued or running
    std::function<bool(const QString &stem)> rendering{};                    // a render job queued or running
    std::function<std::optional<QString>(const QString &url)> blockReason{}; // a run of the Model
};

struct Services
{
    RecordingStore *store = nullptr; // required: the listing, its folders and refresh
    QString stateDir{};              // offloaded.json and stills/
    Busy busy{};
    std::function<Clips(const QString &stem)> clips{}; // none: nothing proposed, nothing rendered
    std::function<QDateTime()> now{};                  // the clock when empty
    // Seams for tests; empty in the program: `RecordingTrash::moveItem`, and
    // `OffloadStore::save` into `stateDir`. Each gives the failure's sentence.
    std::function<std::optional<QString>(const QString &path)> moveToTrash{};
    std::function<std::optional<QString>(const OffloadRecord::Map &records)> saveRecords{};
};

// Why the call's source cannot be offloaded now, or none: still being
// recorded, already without video, being transcribed, its reels being
// rendered (the render reads the source), or the Model's reason.
std::optional<QString> blockReason(const Recording &recording, const Busy &busy);

// The calls, in the store's order, that may be offloaded now and need no
// more work: every proposed clip rendered and every rendered reel handled in
// `ledger` for the target `channels`.
QList<Recording> fullyHandled(const Services &services, const ReelLedger &ledger, const QStringList &channels);

using Done = std::function<void(const std::optional<RecordingStore::TrashError> &error)>;

// Offloads the call as the store listed it. Main thread; the still's frame
// and the store's refresh are awaited without blocking it, and `done` runs
// on it at the end (never when the store went away meanwhile). A damaged
// offloaded.json refuses the offload before anything moves.
void offload(const Recording &recording, const Services &services, Done done);

} // namespace Offload

// What offloading one call would move, free and lose.
struct OffloadPreview
{
    Recording recording{};
    QStringList targets{};    // the items that go to the Trash, in order
    qint64 bytes = 0;         // the space they take
    QStringList unrendered{}; // "<clip id> · <title>" of each proposal without a rendered reel

    QString id() const { return recording.stem; }

    // Reads the folders now.
    static OffloadPreview make(const Recording &recording, const Offload::Services &services);
};
