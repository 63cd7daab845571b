#include "Views/Sheets/OffloadSheetModel.h"

#include "Ledger/LedgerFile.h"
#include "Library/RecordingTrash.h"
#include "OffloadWorld.h"
#include "QtPrinters.h"
#include "State/AppState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString first = QStringLiteral("2025-03-01_1015");
const QString second = QStringLiteral("2025-03-02_1015");
const QString gone = QStringLiteral("2025-03-03_1015");

class OffloadSheetTest : public ::testing::Test, protected OffloadWorld
{
protected:
    void SetUp() override
    {
        // 12 KB to free, two of three proposals never rendered (the reel
        // file carries the upper-cased id of clip "a").
        addCall(first, 10'000, 2'000, {QStringLiteral("A_pricing.mp4")});
        propose(first, {QStringLiteral("a:Pricing"), QStringLiteral("b:Churn"), QStringLiteral("c:Onboarding")});
        addCall(second, 3'000'000);
        // A call whose files are gone already.
        writeFile(recordings() + u'/' + gone + QStringLiteral(".json"), R"({"startedAt": "2025-03-03T10:15:00Z"})");
    }
};

TEST_F(OffloadSheetTest, TextsFollowTheFormAndTheListedCalls)
{
    const Recording one = listed(first);
    const Recording two = listed(second);
    const Recording without = listed(gone);
    const QString lostOne = QStringLiteral("• b · Churn");
    const QString lostTwo = QStringLiteral("• c · Onboarding");

    struct Case
    {
        const char *name;
        QList<Recording> calls;
        bool bulk;
        QString title;
        QString summary; // empty: the note shows instead
        QString warning;
        QStringList lost;
        QString note;
    };
    const Case cases[] = {
        {"one call",
         {one},
         false,
         QStringLiteral("Offload this *call's source?*"),
         QStringLiteral("Frees 12 KB. The call video, audio and cut files move to the Trash — you can put them back "
                        "from there until you empty it. The transcript, reels and chat stay."),
         QStringLiteral("You can't re-transcribe, re-analyse or render new reels from this call afterwards."),
         {lostOne, lostTwo},
         QString()},
        {"bulk: the lost lines name their call",
         {one, two, without},
         true,
         QStringLiteral("Offload *handled calls?*"),
         QStringLiteral("Frees 3 MB. The call videos, audio and cut files move to the Trash — you can put them back "
                        "from there until you empty it. The transcript, reels and chat stay."),
         QStringLiteral("You can't re-transcribe, re-analyse or render new reels from these calls afterwards."),
         {QStringLiteral("• ") + title(one) + QStringLiteral(": b · Churn"),
          QStringLiteral("• ") + title(one) + QStringLiteral(": c · Onboarding")},
         QString()},
        {"bulk of one call without proposals",
         {two, without},
         true,
         QStringLiteral("Offload *handled calls?*"),
         QStringLiteral("Frees 3 MB. The call video, audio and cut files move to the Trash — you can put them back "
                        "from there until you empty it. The transcript, reels and chat stay."),
         QStringLiteral("You can't re-transcribe, re-analyse or render new reels from this call afterwards."),
         {},
         QString()},
        {"bulk with nothing handled",
         {},
         true,
         QStringLiteral("Offload *handled calls?*"),
         QString(),
         QString(),
         {},
         QStringLiteral("No call is fully handled yet: every reel must be scheduled, posted or rejected, with "
                        "nothing left to render.")},
        {"one call whose files are gone",
         {without},
         false,
         QStringLiteral("Offload this *call's source?*"),
         QString(),
         QString(),
         {},
         QStringLiteral("Nothing to offload.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OffloadSheetModel model(c.calls, c.bulk, services());
        EXPECT_EQ(model.titleMarkup(), c.title);
        EXPECT_EQ(model.hasPreviews(), !c.summary.isEmpty());
        EXPECT_EQ(model.confirmEnabled(), !c.summary.isEmpty());
        EXPECT_EQ(model.confirmTitle(), QStringLiteral("Move to Trash"));
        if (c.summary.isEmpty()) {
            EXPECT_EQ(model.emptyNote(), c.note);
            continue;
        }
        EXPECT_EQ(model.summary(), c.summary);
        EXPECT_EQ(model.warning(), c.warning);
        EXPECT_EQ(model.lostLines(), c.lost);
    }

    const OffloadSheetModel bulk({one, two, without}, true, services());
    const QVariantList rows = bulk.calls();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toMap().value(QStringLiteral("title")).toString(), title(one));
    EXPECT_EQ(rows.at(0).toMap().value(QStringLiteral("size")).toString(), QStringLiteral("12 KB"));
    EXPECT_EQ(rows.at(1).toMap().value(QStringLiteral("size")).toString(), QStringLiteral("3 MB"));
}

TEST_F(OffloadSheetTest, AFailedCallIsReportedAndPressingAgainRunsOnlyThatOne)
{
    const Recording one = listed(first);
    const Recording two = listed(second);
    Offload::Services services = this->services();
    QStringList tried;
    bool refuse = true;
    services.moveToTrash = [&](const QString &path) -> std::optional<QString> {
        tried.append(QFileInfo(path).fileName());
        if (refuse && path.endsWith(second + QStringLiteral(".mp4")))
            return QStringLiteral("Permission denied");
        return RecordingTrash::moveItem(path);
    };
    OffloadSheetModel model({one, two}, true, services);
    QSignalSpy finished(&model, &OffloadSheetModel::finished);

    model.confirm();
    EXPECT_TRUE(model.working());
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Offloading…"));
    EXPECT_FALSE(model.confirmEnabled());
    ASSERT_TRUE(waitFor([&] { return !model.working(); }));
    EXPECT_EQ(model.error(), title(two) + QStringLiteral(": 0 of 1 files moved to the Trash. Still on disk: "
                                                         "~/Videos/Kestova/2025-03-02_1015.mp4"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(tried, QStringList({first + QStringLiteral(".mp4"), QStringLiteral("call.wav"),
                                  second + QStringLiteral(".mp4")}));
    // The sheet keeps what it showed at first.
    EXPECT_EQ(model.previews().size(), 2);

    tried.clear();
    refuse = false;
    model.confirm();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(tried, QStringList{second + QStringLiteral(".mp4")});
    EXPECT_TRUE(listed(second).videoMissing);
}

// Which calls the bulk form offers, from a real reels.json, channels.json
// and settings.json.
TEST(OffloadHandledCalls, ReelsDoneOnEveryTargetChannel)
{
    struct World : OffloadWorld
    {
        void add(const char *stem, const ReelEntry &entry)
        {
            const QString name = QString::fromLatin1(stem);
            addCall(name, 100, 0, {QStringLiteral("A_hook.mp4")});
            ledger.reels.insert(ReelLedger::key(name, QStringLiteral("A_hook.mp4")), entry);
        }
        QStringList handled()
        {
            const std::optional<QByteArray> bytes = ledger.encode();
            EXPECT_TRUE(bytes && !AppState::writePrivate(*bytes, LedgerFile::path(state())));
            scanned();
            QStringList stems;
            for (const Recording &recording : OffloadSheetModel::handledCalls(services(), state(), workspace()))
                stems.append(recording.stem);
            return stems;
        }
        ReelLedger ledger;
        using OffloadWorld::propose;
        using OffloadWorld::state;
        using OffloadWorld::workspace;
    } world;
    const QDateTime due(QDate(2025, 3, 20), QTime(9, 0), QTimeZone::utc());
    const auto posts = [due](ChannelPost::Status x, ChannelPost::Status linkedIn) {
        return ReelEntry{.review = ReviewState::approved,
                         .posts = {{QStringLiteral("c1"), ChannelPost{.dueAt = due, .status = x}},
                                   {QStringLiteral("c2"), ChannelPost{.dueAt = due, .status = linkedIn}}}};
    };
    using S = ChannelPost::Status;
    world.add("2025-03-01_1000", posts(S::scheduled, S::posted));
    world.add("2025-03-02_1000", ReelEntry{.review = ReviewState::rejected});
    world.add("2025-03-03_1000", ReelEntry{});
    world.add("2025-03-04_1000", posts(S::scheduled, S::draft));
    world.add("2025-03-05_1000", posts(S::posted, S::failed));
    world.add("2025-03-06_1000", ReelEntry{.review = ReviewState::rejected});
    world.propose(QStringLiteral("2025-03-06_1000"), {QStringLiteral("a:Hook"), QStringLiteral("z:Never rendered")});

    // No saved channels: only calls whose every reel is rejected.
    EXPECT_EQ(world.handled(), QStringList{QStringLiteral("2025-03-02_1000")});

    ASSERT_FALSE(AppState{world.state()}.saveChannels(
        {{.id = QStringLiteral("c1"), .service = QStringLiteral("twitter"), .name = QStringLiteral("X")},
         {.id = QStringLiteral("c2"), .service = QStringLiteral("LinkedIn"), .name = QStringLiteral("In")}}));
    EXPECT_EQ(world.handled(), QStringList({QStringLiteral("2025-03-02_1000"), QStringLiteral("2025-03-01_1000")}));

    // LinkedIn switched off: its draft and its failed post no longer count.
    writeFile(world.workspace() + QStringLiteral("/settings.json"),
              R"({"platforms": {"linkedin": {"enabled": false}, "x": {"enabled": true}}})");
    EXPECT_EQ(world.handled(), QStringList({QStringLiteral("2025-03-05_1000"), QStringLiteral("2025-03-04_1000"),
                                            QStringLiteral("2025-03-02_1000"), QStringLiteral("2025-03-01_1000")}));

    // Settings that are not an object count as none.
    writeFile(world.workspace() + QStringLiteral("/settings.json"), "[1]");
    EXPECT_EQ(world.handled(), QStringList({QStringLiteral("2025-03-02_1000"), QStringLiteral("2025-03-01_1000")}));
}

} // namespace
