#include "RenderCatchUp.h"
#include "RenderQueueState.h"

#include "QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Status = RenderQueueState::Status;
using Card = RenderQueueState::CardState;
using RenderSpec::Kind;

const QDateTime t0 = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC);
const QString stem = QStringLiteral("2026-03-05_1400");

RenderQueueState::Job job(const RenderQueueState &state, const char *id)
{
    for (const auto &j : state.jobs)
        if (j.id == QLatin1String(id))
            return j;
    ADD_FAILURE() << "no job " << id;
    return {};
}

TEST(RenderQueueState, EnqueueNormalisesAndNeverQueuesTwice)
{
    RenderQueueState state;
    const QStringList added = state.enqueue(
        stem, {QStringLiteral(" a"), QStringLiteral("A"), QString(), QStringLiteral("\t"), QStringLiteral("b ")},
        Kind::Render, t0, QStringLiteral("one"));
    EXPECT_EQ(added, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(state.jobs.size(), 2);
    EXPECT_EQ(state.jobs[0], (RenderQueueState::Job{.stem = stem,
                                                    .id = QStringLiteral("A"),
                                                    .kind = Kind::Render,
                                                    .status = Status::Queued,
                                                    .addedAt = t0,
                                                    .batch = QStringLiteral("one")}));

    state.start(job(state, "A"));
    const RenderQueueState before = state;
    EXPECT_TRUE(
        state.enqueue(stem, {QStringLiteral("a"), QStringLiteral("b")}, Kind::Rerender, t0, QStringLiteral("two"))
            .isEmpty());
    EXPECT_EQ(state, before);

    // A failed job is replaced by a fresh one at the end, with the new kind and batch.
    state.finish(job(state, "A"), QStringLiteral("broke"));
    EXPECT_EQ(state.enqueue(stem, {QStringLiteral("a")}, Kind::Rerender, t0, QStringLiteral("two")),
              QStringList{QStringLiteral("A")});
    ASSERT_EQ(state.jobs.size(), 2);
    EXPECT_EQ(state.jobs[1].id, QStringLiteral("A"));
    EXPECT_EQ(state.jobs[1].kind, Kind::Rerender);
    EXPECT_EQ(state.jobs[1].batch, QStringLiteral("two"));
    EXPECT_EQ(state.jobs[1].status, Status::Queued);
}

TEST(RenderQueueState, NextFinishDismissAndCards)
{
    RenderQueueState state;
    state.enqueue(stem, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, Kind::Render, t0,
                  QStringLiteral("x"));
    state.finish(job(state, "A"), QStringLiteral("first failed"));
    EXPECT_EQ(state.next()->id, QStringLiteral("B"));
    state.start(job(state, "B"));
    EXPECT_TRUE(state.isRendering());
    EXPECT_EQ(state.next(), std::nullopt);

    EXPECT_EQ(state.card(stem, QStringLiteral("a")), Card::failed(QStringLiteral("first failed")));
    EXPECT_EQ(state.card(stem, QStringLiteral("c")), Card::queued());
    EXPECT_EQ(state.card(stem, QStringLiteral("z")), std::nullopt);
    EXPECT_EQ(state.card(QStringLiteral("other"), QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(state.pendingIDs(stem), (QSet<QString>{QStringLiteral("B"), QStringLiteral("C")}));

    state.dismiss(stem, QStringLiteral("c")); // queued: stays
    state.dismiss(stem, QStringLiteral("a"));
    EXPECT_EQ(state.jobs.size(), 2);

    state.finish(job(state, "B"), QString());
    EXPECT_EQ(state.card(stem, QStringLiteral("b")), Card::failed(QString()));
    state.jobs[0].reason.reset();
    EXPECT_EQ(state.card(stem, QStringLiteral("b")), Card::failed(QStringLiteral("Render failed.")));
}

TEST(RenderQueueState, BatchPositions)
{
    // Three in a batch, the first finished: the second is 2 of 3; after it
    // fails, the third is 2 of 2.
    RenderQueueState state;
    state.enqueue(stem, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, Kind::Render, t0,
                  QStringLiteral("x"));
    state.enqueue(stem, {QStringLiteral("d")}, Kind::Render, t0, QStringLiteral("y"));
    state.start(job(state, "A"));
    EXPECT_EQ(state.card(stem, QStringLiteral("a")), Card::rendering(1, 3));
    state.noteFinished(job(state, "A"));
    state.finish(job(state, "A"), std::nullopt);
    state.start(job(state, "B"));
    EXPECT_EQ(state.card(stem, QStringLiteral("b")), Card::rendering(2, 3));
    state.finish(job(state, "B"), QStringLiteral("no"));
    state.start(job(state, "C"));
    EXPECT_EQ(state.card(stem, QStringLiteral("c")), Card::rendering(2, 2));
    state.noteFinished(job(state, "C"));
    state.finish(job(state, "C"), std::nullopt);
    EXPECT_EQ(state.finishedInBatch, (QMap<QString, int>{{QStringLiteral("x"), 2}}));

    // The failed job keeps batch x alive; once it is gone, the next finish drops x.
    state.dismiss(stem, QStringLiteral("b"));
    state.start(job(state, "D"));
    EXPECT_EQ(state.card(stem, QStringLiteral("d")), Card::rendering(1, 1));
    state.noteFinished(job(state, "D"));
    EXPECT_EQ(state.finishedInBatch, (QMap<QString, int>{{QStringLiteral("y"), 1}}));
}

TEST(RenderQueueState, Recover)
{
    RenderQueueState state;
    state.enqueue(stem, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                  Kind::Render, t0, QStringLiteral("x"));
    state.enqueue(stem, {QStringLiteral("e")}, Kind::Rerender, t0, QStringLiteral("y"));
    state.enqueue(QStringLiteral("other"), {QStringLiteral("a")}, Kind::Render, t0, QStringLiteral("z"));
    state.start(job(state, "A"));                       // interrupted, reel missing: queued again
    state.finish(job(state, "C"), QStringLiteral("f")); // failed: stays even though rendered
    int asked = 0;
    state.recover([&asked](const QString &s) {
        ++asked;
        return s == stem ? QSet<QString>{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E")}
                         : QSet<QString>{};
    });
    QStringList left;
    for (const auto &j : state.jobs)
        left.append(j.stem.left(1) + j.id + u':' + RenderQueueState::statusName(j.status));
    EXPECT_EQ(left, (QStringList{QStringLiteral("2A:queued"), QStringLiteral("2C:failed"), QStringLiteral("2D:queued"),
                                 QStringLiteral("2E:queued"), QStringLiteral("oA:queued")}));
    EXPECT_EQ(asked, 2); // once per stem
}

TEST(RenderQueueState, FileFormat)
{
    RenderQueueState state;
    EXPECT_EQ(state.encode(), QByteArray("{\n  \"jobs\" : []\n}"));
    state.enqueue(stem, {QStringLiteral("a")}, Kind::Rerender, t0.toOffsetFromUtc(3600), QStringLiteral("B1"));
    state.finish(state.jobs[0], QStringLiteral("why"));
    state.importedChats = true;
    state.finishedInBatch = QMap<QString, int>{{QStringLiteral("B1"), 2}};
    const QByteArray bytes = state.encode();
    EXPECT_EQ(bytes, QByteArray(R"({
  "finishedInBatch" : {
    "B1" : 2
  },
  "importedChats" : true,
  "jobs" : [
    {
      "addedAt" : "2026-03-05T14:07:09Z",
      "batch" : "B1",
      "id" : "A",
      "kind" : "rerender",
      "reason" : "why",
      "status" : "failed",
      "stem" : "2026-03-05_1400"
    }
  ]
})"));
    EXPECT_EQ(RenderQueueState::decode(bytes), state);

    const auto bare = RenderQueueState::decode(R"({"jobs": []})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->importedChats, std::nullopt);
    EXPECT_EQ(bare->finishedInBatch, std::nullopt);
    EXPECT_EQ(bare->encode(), RenderQueueState().encode());

    const char *job =
        R"({"addedAt": "2026-03-05T14:07:09Z", "batch": "b", "id": "A", "kind": "render", "stem": "s", "status": "queued"})";
    EXPECT_TRUE(RenderQueueState::decode(QByteArray(R"({"jobs": [)") + job + "]}"));
    const struct
    {
        const char *from;
        const char *to;
    } breaks[] = {
        {R"("status": "queued")", R"("status": "waiting")"},
        {R"("kind": "render")", R"("kind": "Render")"},
        {R"("batch": "b", )", ""},
        {R"("addedAt": "2026-03-05T14:07:09Z", )", ""},
        {R"("addedAt": "2026-03-05T14:07:09Z")", R"("addedAt": "yesterday")"},
        {R"("id": "A")", R"("id": 1)"},
    };
    for (const auto &b : breaks) {
        SCOPED_TRACE(b.to);
        const QByteArray broken = QByteArray(job).replace(b.from, b.to);
        EXPECT_FALSE(RenderQueueState::decode(QByteArray(R"({"jobs": [)") + broken + "]}"));
    }
    EXPECT_FALSE(RenderQueueState::decode(R"({"importedChats": true})"));
    EXPECT_FALSE(RenderQueueState::decode("[]"));
    EXPECT_FALSE(RenderQueueState::decode("{\"jobs\": [], "));
}

TEST(RenderCatchUp, ApprovalMessages)
{
    EXPECT_EQ(RenderCatchUp::ids(QStringLiteral("RENDER_APPROVED a, b  c")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(RenderCatchUp::ids(QStringLiteral("RENDER_APPROVED a,\tb,a")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(RenderCatchUp::ids(QStringLiteral("render_approved a, b  c")), std::nullopt);
    EXPECT_EQ(RenderCatchUp::ids(QStringLiteral("RENDER_APPROVED")), std::nullopt);
    EXPECT_EQ(RenderCatchUp::ids(QStringLiteral("RENDER_APPROVED ")), QStringList());
}

TEST(RenderCatchUp, Pending)
{
    const qint64 days14 = 1209600;
    const QDateTime now = t0;
    const auto message = [](const char *role, const char *text, qint64 agoSeconds) {
        return RenderCatchUp::Message{QString::fromUtf8(role), QString::fromUtf8(text), t0.addSecs(-agoSeconds)};
    };
    // Shortlist ids as the search wrote them (lower case), a rendered one upper-cased from its file name.
    const QSet<QString> shortlist{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QSet<QString> rendered{QStringLiteral("B")};
    const struct
    {
        QList<RenderCatchUp::Message> messages;
        QStringList ids;
    } cases[] = {
        {{message("user", "RENDER_APPROVED a, b, c, z", 60)}, {QStringLiteral("A"), QStringLiteral("C")}},
        {{message("user", "RENDER_APPROVED a", days14 + 1)}, {}},
        {{message("user", "RENDER_APPROVED a", days14)}, {QStringLiteral("A")}},
        {{message("user", "RENDER_APPROVED a", -3600)}, {QStringLiteral("A")}},
        // Only the last approval counts, even when it is too old.
        {{message("user", "RENDER_APPROVED a", 60), message("user", "RENDER_APPROVED c", days14 + 60)}, {}},
        {{message("user", "RENDER_APPROVED c", 60), message("assistant", "RENDER_APPROVED a", 30),
          message("user", "thanks", 10)},
         {QStringLiteral("C")}},
        {{message("user", "nothing", 60)}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.messages.last().text.toStdString());
        EXPECT_EQ(RenderCatchUp::pending(c.messages, shortlist, rendered, now, days14), c.ids);
    }
}

} // namespace
