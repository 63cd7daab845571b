#include "Ledger/ReviewStore.h"

#include "DamagedFile.h"
#include "Ledger/FileLock.h"
#include "Ledger/LedgerFile.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString stem = u"2025-03-14_0930"_s;
const QDateTime now(QDate(2025, 3, 14), QTime(10, 30), Qt::UTC);

QDateTime utc(int hour, int minute)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute), Qt::UTC);
}

class ReviewStoreTest : public testing::Test
{
protected:
    ReviewStoreTest()
    {
        m_store.setRunSoon([this](double delay) { passes.append(delay); });
        m_store.setSuccessMoment([this] { ++successMoments; });
    }

    QString state() const { return m_state.path(); }
    QString workspace() const { return m_workspace.path(); }
    QString video(const QString &name, const QString &recording = stem) const
    {
        return workspace() + u"/output/"_s + recording + u"/"_s + name;
    }
    QString reelKey(const QString &name) const { return stem + u"/"_s + name; }
    void change(const std::function<void(ReelLedger &)> &body) const
    {
        ASSERT_EQ(LedgerFile::mutate(state(), body).outcome.kind, LedgerFile::Outcome::Kind::written);
    }
    ReelEntry onDisk(const QString &key) const { return LedgerFile::load(state()).entry(key); }
    // The store reads and writes on its worker: until what was asked is back.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !m_store.working(); }));
    }

    QTemporaryDir m_state;
    QTemporaryDir m_workspace;
    ReviewStore m_store{m_state.path(), m_workspace.path(), [] { return now; }};
    QList<double> passes;
    int successMoments = 0;
};

ChannelPost scheduled()
{
    return {.postId = u"b1"_s, .dueAt = utc(12, 0), .status = ChannelPost::Status::scheduled};
}

TEST_F(ReviewStoreTest, MessagesOfRefusedActions)
{
    const QString live = u"A_live.mp4"_s;
    const QString plain = u"B_plain.mp4"_s;
    change([&](ReelLedger &ledger) {
        ledger.approve(reelKey(live), utc(9, 0));
        ledger.reels[reelKey(live)].posts.insert(u"c1"_s, scheduled());
    });
    m_store.reload();
    settle();
    QSignalSpy messages(&m_store, &ReviewStore::messageChanged);

    const QByteArray before = readFile(LedgerFile::path(state()));
    m_store.reject(video(live));
    settle();
    EXPECT_EQ(m_store.message(), ReviewStore::rejectScheduledMessage);
    EXPECT_EQ(readFile(LedgerFile::path(state())), before);

    m_store.setMessage(std::nullopt);
    m_store.undo(video(plain));
    settle();
    EXPECT_EQ(m_store.message(), std::nullopt) << "nothing to undo";
    EXPECT_EQ(readFile(LedgerFile::path(state())), before);
    m_store.undo(video(live));
    settle();
    EXPECT_EQ(m_store.message(), ReviewStore::undoScheduledMessage);

    m_store.setMessage(std::nullopt);
    m_store.reject(video(plain));
    settle();
    EXPECT_EQ(m_store.message(), std::nullopt);
    EXPECT_EQ(onDisk(reelKey(plain)).review, ReviewState::rejected);
    EXPECT_EQ(m_store.ledger().entry(reelKey(plain)).review, ReviewState::rejected) << "reloaded after the change";
    EXPECT_EQ(messages.size(), 4);
    EXPECT_TRUE(passes.isEmpty());
    EXPECT_EQ(successMoments, 0);
}

TEST_F(ReviewStoreTest, ApprovalAsksForAPassAndOneSuccessMoment)
{
    m_store.approve(video(u"A_x.mp4"_s));
    settle();
    EXPECT_EQ(passes, QList<double>{5.0});
    EXPECT_EQ(successMoments, 1);
    EXPECT_EQ(m_store.ledger().entry(reelKey(u"A_x.mp4"_s)).review, ReviewState::approved);
    EXPECT_EQ(m_store.ledger().entry(reelKey(u"A_x.mp4"_s)).reviewedAt, now);

    change([&](ReelLedger &ledger) { ledger.reels[reelKey(u"B_y.mp4"_s)].review = ReviewState::approved; });
    m_store.retry(video(u"B_y.mp4"_s));
    settle();
    EXPECT_EQ(passes, (QList<double>{5.0, 5.0}));
    EXPECT_EQ(successMoments, 1) << "a retry is no success moment";
    EXPECT_EQ(m_store.message(), std::nullopt);
}

TEST_F(ReviewStoreTest, ARefusedLedgerChangeShowsItsOwnSentence)
{
    writeFile(LedgerFile::path(state()), "{ damaged");
    for (const auto &action : {&ReviewStore::approve, &ReviewStore::reject}) {
        m_store.setMessage(std::nullopt);
        (m_store.*action)(video(u"A_x.mp4"_s));
        settle();
        ASSERT_TRUE(m_store.message());
        EXPECT_TRUE(m_store.message()->contains(u"can't be read"_s)) << qPrintable(*m_store.message());
        EXPECT_NE(m_store.message(), ReviewStore::rejectScheduledMessage);
    }
    EXPECT_EQ(readFile(LedgerFile::path(state())), QByteArray("{ damaged"));
    EXPECT_TRUE(passes.isEmpty());
    EXPECT_EQ(successMoments, 0);
}

TEST_F(ReviewStoreTest, ReloadNotifiesOnlyOnARealChange)
{
    settle(); // the first read: reels.json is missing, an empty ledger is what it holds
    QSignalSpy ledger(&m_store, &ReviewStore::ledgerChanged);
    QSignalSpy status(&m_store, &ReviewStore::statusChanged);
    m_store.reload();
    settle();
    EXPECT_EQ(ledger.size(), 0);
    change([&](ReelLedger &l) { l.approve(reelKey(u"A_x.mp4"_s), now); });
    m_store.reload();
    m_store.reload();
    settle();
    m_store.reload();
    settle();
    EXPECT_EQ(ledger.size(), 1);

    SchedulerStatus report{.lastRun = now, .source = u"background"_s};
    ASSERT_FALSE(report.save(state()));
    m_store.reload();
    settle();
    m_store.reload();
    settle();
    EXPECT_EQ(status.size(), 1);
    EXPECT_EQ(m_store.status(), report);
    QFile::remove(state() + u"/scheduler-status.json"_s);
    m_store.reload();
    settle();
    EXPECT_EQ(m_store.status(), std::nullopt);
    EXPECT_EQ(status.size(), 2);
}

TEST_F(ReviewStoreTest, AnotherWritersChangeShowsAfterOneTimerPeriod)
{
    settle();
    QSignalSpy ledger(&m_store, &ReviewStore::ledgerChanged);
    change([&](ReelLedger &l) { l.approve(reelKey(u"A_x.mp4"_s), now); });
    ASSERT_TRUE(waitFor([&] { return ledger.size() == 1; }, ReviewStore::reloadMilliseconds * 4));
    EXPECT_EQ(m_store.ledger().entry(reelKey(u"A_x.mp4"_s)).review, ReviewState::approved);
}

TEST_F(ReviewStoreTest, ReplacementsInNewIdOrderWithNormalisedIds)
{
    // B replaces A, C replaces B; the files name the clips in any case, and
    // two files of clip A map to the one that sorts first.
    writeFile(workspace() + u"/jobs/"_s + stem + u"/shortlist.json"_s,
              R"({"clips": [{"id": "c", "replaces": "b"}, {"id": "B", "replaces": "a"}, {"id": "A"}]})");
    for (const QString &name : {u"a_first.mp4"_s, u"a_second.mp4"_s, u"b_take.mp4"_s, u"C_last.mp4"_s})
        writeFile(video(name));
    change([&](ReelLedger &ledger) { ledger.approve(reelKey(u"a_first.mp4"_s), utc(9, 0)); });

    m_store.applyReplacements(stem, workspace());
    settle();
    EXPECT_EQ(onDisk(reelKey(u"a_first.mp4"_s)).review, ReviewState::rejected);
    EXPECT_EQ(onDisk(reelKey(u"a_second.mp4"_s)), ReelEntry{});
    EXPECT_EQ(onDisk(reelKey(u"b_take.mp4"_s)).review, ReviewState::rejected) << "(B, A) ran before (C, B)";
    EXPECT_EQ(onDisk(reelKey(u"C_last.mp4"_s)).review, ReviewState::approved);
    EXPECT_EQ(m_store.ledger(), LedgerFile::load(state()));
    EXPECT_EQ(passes, QList<double>{5.0});

    m_store.applyReplacements(stem, workspace());
    settle();
    EXPECT_EQ(passes, QList<double>{5.0}) << "nothing changed the second time";
}

TEST_F(ReviewStoreTest, ReplacementsWithoutShortlistChangeNothing)
{
    QSignalSpy ledger(&m_store, &ReviewStore::ledgerChanged);
    m_store.applyReplacements(stem, workspace());
    m_store.applyReplacements(u".."_s, workspace());
    settle();
    EXPECT_FALSE(QFileInfo::exists(LedgerFile::path(state())));
    EXPECT_TRUE(passes.isEmpty());
}

TEST_F(ReviewStoreTest, FinishRerendersByTheVideosTime)
{
    change([&](ReelLedger &ledger) {
        ledger.beginRerender({reelKey(u"A_old.mp4"_s), reelKey(u"B_new.mp4"_s), reelKey(u"C_gone.mp4"_s)}, utc(10, 0));
        ledger.beginRerender({u"other/A_x.mp4"_s}, utc(7, 29)); // more than three hours ago
        ledger.beginRerender({u"other/B_x.mp4"_s}, utc(8, 0));
    });
    writeFile(video(u"A_old.mp4"_s), "v", utc(9, 59));
    writeFile(video(u"B_new.mp4"_s), "v", utc(10, 0));

    m_store.finishRerenders(stem, workspace());
    settle();
    const ReelLedger ledger = LedgerFile::load(state());
    const auto ended = [&ledger](const QString &key) { return !ledger.entry(key).rerenderingSince.has_value(); };
    EXPECT_TRUE(ended(reelKey(u"A_old.mp4"_s)));
    EXPECT_EQ(ledger.entry(reelKey(u"A_old.mp4"_s)).rerenderedAt, std::nullopt);
    EXPECT_TRUE(ended(reelKey(u"B_new.mp4"_s)));
    EXPECT_EQ(ledger.entry(reelKey(u"B_new.mp4"_s)).rerenderedAt, now);
    EXPECT_TRUE(ended(reelKey(u"C_gone.mp4"_s)));
    EXPECT_EQ(ledger.entry(reelKey(u"C_gone.mp4"_s)).rerenderedAt, std::nullopt);
    EXPECT_TRUE(ended(u"other/A_x.mp4"_s));
    EXPECT_EQ(ledger.entry(u"other/A_x.mp4"_s).rerenderedAt, std::nullopt);
    EXPECT_FALSE(ended(u"other/B_x.mp4"_s));
    EXPECT_EQ(m_store.ledger(), ledger);
}

TEST_F(ReviewStoreTest, LifecycleUsesTheTargetChannels)
{
    writeFile(state() + u"/channels.json"_s,
              R"([{"id": "c1", "service": "twitter"}, {"id": "c2", "service": "linkedin"}])");
    writeFile(workspace() + u"/settings.json"_s, R"({"platforms": {"x": {"enabled": false}}})");
    change([&](ReelLedger &ledger) {
        ledger.approve(reelKey(u"A_x.mp4"_s), now);
        ledger.reels[reelKey(u"A_x.mp4"_s)].posts.insert(u"c2"_s, scheduled());
    });
    m_store.reload();
    settle();
    // Scheduled on every channel the scheduler posts to: c1 is switched off.
    EXPECT_EQ(m_store.lifecycle(video(u"A_x.mp4"_s)).state,
              (decltype(Lifecycle::state)(Lifecycle::Scheduled{.next = utc(12, 0), .partial = false})));
}

// Another writer (the headless pass) holds reels.lock: the window goes on,
// and the actions asked meanwhile run in their order once it lets go.
TEST_F(ReviewStoreTest, ActionsWaitForTheLedgerLockOffTheMainThread)
{
    settle();
    FileLock held = FileLock::lock(LedgerFile::lockPath(state()));
    ASSERT_TRUE(held.isHeld());
    const QString reel = video(u"A_x.mp4"_s);
    m_store.approve(reel);
    m_store.undo(reel);
    m_store.approve(reel);
    EXPECT_TRUE(m_store.working()) << "the actions returned while the lock is taken";
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(LedgerFile::path(state())));
    EXPECT_TRUE(passes.isEmpty());

    held = FileLock();
    settle();
    EXPECT_EQ(onDisk(reelKey(u"A_x.mp4"_s)).review, ReviewState::approved) << "approve, undo, approve in order";
    EXPECT_EQ(m_store.ledger(), LedgerFile::load(state()));
    EXPECT_EQ(passes, (QList<double>{5.0, 5.0}));
    EXPECT_EQ(successMoments, 2);
}

// Files of ours that exist but don't read are named, reels.json's with its
// sentence; the ledger is then not taken for an empty one. Mending them
// clears the list at the next reload.
TEST_F(ReviewStoreTest, UnreadableFilesAreNamedAndTheLedgerIsNotTakenAsEmpty)
{
    change([&](ReelLedger &ledger) { ledger.approve(reelKey(u"A_x.mp4"_s), now); });
    settle();
    m_store.reload();
    settle();
    ASSERT_TRUE(m_store.ledgerRead());
    EXPECT_TRUE(m_store.unreadableFiles().isEmpty());

    const QString autoschedule = state() + u"/autoschedule.json"_s;
    const QString channels = state() + u"/channels.json"_s;
    const QString settings = workspace() + u"/settings.json"_s;
    writeFile(LedgerFile::path(state()), R"({"reels": {"2025-03-14_0930/A_x.mp4": {"review": "appr)");
    writeFile(autoschedule, R"({"enabled": false})"); // JSON, but not the whole record
    writeFile(channels, R"({"id": "c1"})");
    writeFile(settings, "[1, 2]");
    QSignalSpy unreadable(&m_store, &ReviewStore::unreadableChanged);
    m_store.reload();
    settle();
    EXPECT_EQ(m_store.unreadableFiles(), (QStringList{LedgerFile::path(state()), settings, channels, autoschedule}));
    EXPECT_FALSE(m_store.ledgerRead());
    EXPECT_EQ(m_store.ledgerProblem(), KVSupport::DamagedFile::unreadableSentence(u"reels.json"_s));
    EXPECT_EQ(unreadable.size(), 1);

    // Missing files are not damaged ones.
    QFile::remove(LedgerFile::path(state()));
    QFile::remove(autoschedule);
    QFile::remove(settings);
    writeFile(channels, "[]");
    m_store.reload();
    settle();
    EXPECT_TRUE(m_store.unreadableFiles().isEmpty());
    EXPECT_TRUE(m_store.ledgerRead());
    EXPECT_TRUE(m_store.ledgerProblem().isEmpty());
}

} // namespace
