#pragma once

#include "ContentIdeas.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The pure rules of a recording's detail pane: which tab it opens on, what
// its "Content" tab lists, which discover actions are open and why not,
// and the run banner's elapsed time. Clip and reel ids are compared by
// their `ClipID` normal form throughout, because reel files carry the ids
// upper-cased while the shortlist keeps them as the search wrote them.
namespace DetailRules {

enum class Tab { Reels, Source };
QString rawValue(Tab tab); // "reels", "source"
std::optional<Tab> tabFromRaw(const QString &raw);

// A shortlist clip as the pane reads it.
struct Clip
{
    QString id{};
    QString title{};

    bool operator==(const Clip &) const = default;
};
using Clips = std::optional<QList<Clip>>; // none without a readable shortlist

// Clips without a rendered reel; 0 without a shortlist.
int pendingCount(const Clips &clips, const QSet<QString> &rendered);
// "Content" when anything was made or proposed, else "Source call" unless
// there are posts.
Tab defaultTab(int reelFiles, int pending, int posts);
// Whether a newly read shortlist should bring the "Content" tab forward:
// the user has not picked a tab, no reel is rendered, and a clip waits.
bool shortlistSwitches(const Clips &clips, const QSet<QString> &rendered, bool userPickedTab, int reelFiles);

// Shortlist clips (in order) then the reel files whose id is not one of
// them yet; `files` hold each file's id and title with `rendered` true.
QList<ContentIdeas::Reel> contentReels(const Clips &clips, const QSet<QString> &rendered,
                                       const QList<ContentIdeas::Reel> &files);
// The normal forms of the clips without a reel, only under `all`.
QSet<QString> pendingClipIDs(ContentIdeas::Filter filter, const Clips &clips, const QSet<QString> &rendered);
// The post ideas not shown under a proposed clip, grouped as posts only;
// a post's source clip is matched to its reel by normal form.
QList<ContentIdeas::Idea> otherPostIdeas(const QList<ContentIdeas::Reel> &reels, const QList<ContentIdeas::Post> &posts,
                                         const QSet<QString> &pendingIDs);
// Positions in `posts` of those written from `clipID`, rejected ones last,
// file order kept within each group; none unless the filter is `all`.
QList<int> linkedPosts(const QString &clipID, const QList<ContentIdeas::Post> &posts, ContentIdeas::Filter filter);
// Whether the proposed reels show: a shortlist with no clips, or one with a
// clip that has no reel.
bool showsProposed(const Clips &clips, const QSet<QString> &rendered);

// What the header and the menu need to know of the recording.
struct Gates
{
    bool offloaded = false;
    bool videoMissing = false;
    std::optional<QString> unreadable{}; // why the file can't be read, when it can't
    bool running = false;                // a run of the recording, or its transcription queued or running
    bool recordingNow = false;
    bool pausedForRoom = false;           // the last part of a call paused until the disk has room
    std::optional<QString> blockReason{}; // the Model's reason a new search can't start
};

// Why "Rediscover content" is disabled, or none.
std::optional<QString> reprocessBlock(const Gates &gates);
// Why a call without its video can't be analysed again (offloaded, never
// saved, or a file that can't be read); none while it has a video that
// reads.
std::optional<QString> unavailableReason(const Gates &gates);
// The discover button's tooltip, also the empty state's.
QString findReelsHelp(const Gates &gates);
// Not for a file that can't be read: the search says why when asked.
bool discoverDisabled(const Gates &gates);
// "OFFLOADED", "NO VIDEO", "CAN'T BE READ", "PAUSED: DISK FULL" or empty.
QString stateChip(const Gates &gates);

// What the "Content" tab says before anything was made from the call: that
// the last run saved no shortlist, else how content comes: by itself after
// each call where a service address is configured and automatic content is
// on, by Discover content where it is off, and not at all without the
// service.
QString emptyNote(bool noShortlistWritten, bool hasService, bool autoContent);

// Whole seconds from `since` to `now` as "m:ss" (minutes not wrapped into
// hours); 0:00 when `now` lies before `since`.
QString elapsed(const QDateTime &since, const QDateTime &now);

} // namespace DetailRules
