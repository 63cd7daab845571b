#include "DetailRules.h"

#include "AIError.h"
#include "ClipID.h"

#include <QHash>

#include <algorithm>

namespace DetailRules {

namespace {

const QString pausedText = QStringLiteral("Recording is paused: the disk is full.");

bool hasReel(const QString &id, const QSet<QString> &normalizedRendered)
{
    return normalizedRendered.contains(ClipID::normalized(id));
}

QSet<QString> normalized(const QSet<QString> &ids)
{
    QSet<QString> out;
    for (const QString &id : ids)
        out.insert(ClipID::normalized(id));
    return out;
}

} // namespace

QString rawValue(Tab tab)
{
    return tab == Tab::Reels ? QStringLiteral("reels") : QStringLiteral("source");
}

std::optional<Tab> tabFromRaw(const QString &raw)
{
    if (raw == QLatin1String("reels"))
        return Tab::Reels;
    if (raw == QLatin1String("source"))
        return Tab::Source;
    return std::nullopt;
}

int pendingCount(const Clips &clips, const QSet<QString> &rendered)
{
    if (!clips)
        return 0;
    const QSet<QString> done = normalized(rendered);
    return int(std::count_if(clips->cbegin(), clips->cend(), [&](const Clip &c) { return !hasReel(c.id, done); }));
}

Tab defaultTab(int reelFiles, int pending, int posts)
{
    if (reelFiles > 0 || pending > 0)
        return Tab::Reels;
    return posts == 0 ? Tab::Source : Tab::Reels;
}

bool shortlistSwitches(const Clips &clips, const QSet<QString> &rendered, bool userPickedTab, int reelFiles)
{
    if (userPickedTab || reelFiles > 0 || !clips || clips->isEmpty())
        return false;
    return pendingCount(clips, rendered) > 0;
}

QList<ContentIdeas::Reel> contentReels(const Clips &clips, const QSet<QString> &rendered,
                                       const QList<ContentIdeas::Reel> &files)
{
    const QSet<QString> done = normalized(rendered);
    QList<ContentIdeas::Reel> reels;
    QSet<QString> seen;
    if (clips) {
        for (const Clip &clip : *clips) {
            reels.append({clip.id, clip.title, hasReel(clip.id, done)});
            seen.insert(ClipID::normalized(clip.id));
        }
    }
    for (const ContentIdeas::Reel &file : files) {
        const QString key = ClipID::normalized(file.id);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        reels.append({file.id, file.title, true});
    }
    return reels;
}

QSet<QString> pendingClipIDs(ContentIdeas::Filter filter, const Clips &clips, const QSet<QString> &rendered)
{
    QSet<QString> ids;
    if (filter != ContentIdeas::Filter::All || !clips)
        return ids;
    const QSet<QString> done = normalized(rendered);
    for (const Clip &clip : *clips) {
        if (!hasReel(clip.id, done))
            ids.insert(ClipID::normalized(clip.id));
    }
    return ids;
}

QList<ContentIdeas::Idea> otherPostIdeas(const QList<ContentIdeas::Reel> &reels, const QList<ContentIdeas::Post> &posts,
                                         const QSet<QString> &pendingIDs)
{
    QHash<QString, QString> reelByKey;
    for (const ContentIdeas::Reel &reel : reels)
        reelByKey.insert(ClipID::normalized(reel.id), reel.id);
    QList<ContentIdeas::Post> others;
    for (ContentIdeas::Post post : posts) {
        if (post.sourceClip) {
            const QString key = ClipID::normalized(*post.sourceClip);
            if (pendingIDs.contains(key))
                continue;
            if (reelByKey.contains(key))
                post.sourceClip = reelByKey.value(key);
        }
        others.append(post);
    }
    return ContentIdeas::ideas(reels, others, ContentIdeas::Filter::Posts);
}

QList<int> linkedPosts(const QString &clipID, const QList<ContentIdeas::Post> &posts, ContentIdeas::Filter filter)
{
    QList<int> kept;
    QList<int> rejected;
    if (filter != ContentIdeas::Filter::All)
        return kept;
    for (int i = 0; i < posts.size(); ++i) {
        if (!posts[i].sourceClip || !ClipID::same(*posts[i].sourceClip, clipID))
            continue;
        (posts[i].rejected ? rejected : kept).append(i);
    }
    return kept + rejected;
}

bool showsProposed(const Clips &clips, const QSet<QString> &rendered)
{
    if (!clips)
        return false;
    return clips->isEmpty() || pendingCount(clips, rendered) > 0;
}

std::optional<QString> reprocessBlock(const Gates &gates)
{
    if (gates.offloaded)
        return QStringLiteral("The source video was offloaded.");
    if (gates.videoMissing)
        return QStringLiteral("The source video is missing.");
    if (gates.unreadable)
        return QStringLiteral("The source video can't be read.");
    if (gates.running)
        return QStringLiteral("Wait for the current run to finish.");
    if (gates.recordingNow)
        return QStringLiteral("Still recording.");
    if (gates.pausedForRoom)
        return pausedText;
    return std::nullopt;
}

std::optional<QString> unavailableReason(const Gates &gates)
{
    if (gates.offloaded)
        return QStringLiteral("The source video was offloaded to free space, so this call can't be transcribed or "
                              "analysed again. Its reels are kept.");
    if (gates.videoMissing)
        return QStringLiteral("No video file was saved for this call (the recording failed or the file was moved), "
                              "so there's nothing to analyse.");
    return gates.unreadable;
}

QString findReelsHelp(const Gates &gates)
{
    if (const std::optional<QString> reason = unavailableReason(gates))
        return *reason;
    if (gates.blockReason)
        return *gates.blockReason;
    if (gates.recordingNow)
        return QStringLiteral("Still recording.");
    if (gates.pausedForRoom)
        return pausedText;
    return QStringLiteral("Discover reels and posts in this call");
}

bool discoverDisabled(const Gates &gates)
{
    return gates.running || gates.recordingNow || gates.pausedForRoom || gates.videoMissing;
}

QString stateChip(const Gates &gates)
{
    if (gates.offloaded)
        return QStringLiteral("OFFLOADED");
    if (gates.videoMissing)
        return QStringLiteral("NO VIDEO");
    if (gates.unreadable)
        return QStringLiteral("CAN'T BE READ");
    if (gates.pausedForRoom)
        return QStringLiteral("PAUSED: DISK FULL");
    return {};
}

QString emptyNote(bool noShortlistWritten, bool hasService, bool autoContent)
{
    if (noShortlistWritten)
        return QStringLiteral("The last run answered without saving a shortlist. Click Discover content again to get "
                              "proposed reels and posts here.");
    if (!hasService)
        return AIError::missingAddress().explanation(AIError::Use::ReelSearch);
    if (!autoContent)
        return QStringLiteral("Making content automatically after each call is off. Click Discover content and the "
                              "app proposes the moments worth posting in this call, the best ones ticked, and writes "
                              "post ideas. Render the ticked moments as reels, then approve what you like here.");
    return QStringLiteral("New calls turn into content by themselves right after the call... the app transcribes it, "
                          "picks the moments worth posting, renders the best reels, writes text and image posts and "
                          "puts them here for you to approve. For this call, click Discover content to do it now.");
}

QString elapsed(const QDateTime &since, const QDateTime &now)
{
    const qint64 seconds = std::max<qint64>(0, since.msecsTo(now) / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace DetailRules
