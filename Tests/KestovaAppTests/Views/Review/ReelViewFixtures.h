#pragma once

// What the tests of the reel review views share: the source tree's
// resource bundle (for the built-in templates) and a shortlist on disk.

#include "Clips/Shortlist.h"
#include "Ledger/LedgerFile.h"
#include "Library/MediaFixtures.h"
#include "Rendering/RenderQueueRunner.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "TestFiles.h"

#include <QFileInfo>

namespace ReelViewFixtures {

inline QString sourceBundle()
{
    return QFileInfo(QString::fromUtf8(KESTOVA_WORKSPACE_TEMPLATE)).absolutePath();
}

inline QString jobPath(const QString &stem, const QString &file)
{
    return Workspace::root() + QStringLiteral("/jobs/") + stem + u'/' + file;
}

// Writes jobs/<stem>/shortlist.json and reads it back as the pane would.
inline Shortlist writeShortlist(const QString &stem, const QByteArray &json)
{
    writeFile(jobPath(stem, QStringLiteral("shortlist.json")), json);
    const std::optional<Shortlist> shortlist = Shortlist::load(stem, Workspace::root());
    EXPECT_TRUE(shortlist.has_value());
    return shortlist.value_or(Shortlist());
}

// Five proposed clips: a hook, flags, a long tier, notes.
inline const QByteArray showcaseShortlist = R"({"createdAt":"2026-12-01T10:00:00Z","clips":[
  {"id":"a","title":"Pricing fails when nobody asks","recommended":true,"start":83,"end":118,
   "tier":"long","length":35,"template":"editorial","templateReason":"Talking head, strong quote",
   "hookLine":"Nobody asks what it costs.","spec":{"hook":[84,86]},
   "description":"The founder explains why pricing pages fail.","caption":"Pricing is a conversation."},
  {"id":"B","title":"The one metric","recommended":true,"start":200,"end":230,
   "point":"One number decides the roadmap.","flags":["Music in the background","Second speaker interrupts"]},
  {"id":"C","title":"Hiring too early","start":300,"end":340},
  {"id":"D","title":"Why we stopped cold email","start":400,"end":430},
  {"id":"E","title":"Three customers","start":500,"end":520}],
  "notes":"Two moments were under 10 seconds and were left out."})";

// C rendering, D queued behind it, E failed.
inline void showcaseQueue(RenderQueueRunner &queue, const QString &stem)
{
    RenderQueueState jobs;
    jobs.jobs = {{.stem = stem,
                  .id = QStringLiteral("C"),
                  .status = RenderQueueState::Status::Rendering,
                  .batch = QStringLiteral("b")},
                 {.stem = stem,
                  .id = QStringLiteral("D"),
                  .status = RenderQueueState::Status::Queued,
                  .batch = QStringLiteral("b")},
                 {.stem = stem,
                  .id = QStringLiteral("E"),
                  .status = RenderQueueState::Status::Failed,
                  .reason = QStringLiteral("ffmpeg exited with status 1")}};
    queue.setState(jobs);
}

// Five real reels of the recording in five states: pending with a note,
// approved and waiting with an error, scheduled on one of two channels,
// posted and confirmed, rejected. The files in their given order.
inline QStringList showcaseReels(const QString &stem, const QString &state, const QDateTime &now)
{
    QStringList files;
    const QString output = Workspace::root() + QStringLiteral("/output/") + stem + u'/';
    EXPECT_TRUE(QDir().mkpath(output));
    for (const char *name : {"A_pricing-fails", "B_one-metric", "C_hiring", "D_cold-email", "E_customers"}) {
        files.append(output + QString::fromUtf8(name) + QStringLiteral(".mp4"));
        EXPECT_TRUE(MediaFixtures::video(files.last(), 180, 320, 2));
    }
    writeFile(output + QStringLiteral("A_pricing-fails.txt"), "Pricing is a conversation.");
    EXPECT_FALSE(AppState{state}.saveChannels(
        {{QStringLiteral("c1"), QStringLiteral("instagram"), QStringLiteral("Studio Instagram")},
         {QStringLiteral("c2"), QStringLiteral("tiktok"), QStringLiteral("Studio TikTok")}}));
    const QDateTime due(QDate(2026, 12, 18), QTime(13, 30), Qt::UTC);
    const auto key = [&](int i) { return stem + u'/' + QFileInfo(files[i]).fileName(); };
    const auto written = LedgerFile::mutate(state, [&](ReelLedger &l) {
        l.reels[key(0)].note = QStringLiteral("Replaces 07 which is already scheduled");
        l.approve(key(1), now);
        l.reels[key(1)].lastError = QStringLiteral("Buffer refused the video: too long");
        l.approve(key(2), now);
        l.reels[key(2)].posts.insert(
            QStringLiteral("c1"),
            {.postId = QStringLiteral("p1"), .dueAt = due, .status = ChannelPost::Status::scheduled, .verified = true});
        l.approve(key(3), now);
        for (const QString &c : {QStringLiteral("c1"), QStringLiteral("c2")})
            l.reels[key(3)].posts.insert(c, {.postId = QStringLiteral("p") + c,
                                             .dueAt = due,
                                             .status = ChannelPost::Status::posted,
                                             .verified = true});
        l.reject(key(4), now);
    });
    EXPECT_EQ(written.outcome.kind, LedgerFile::Outcome::Kind::written);
    return files;
}

} // namespace ReelViewFixtures
