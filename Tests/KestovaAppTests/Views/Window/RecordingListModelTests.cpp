#include "Views/Window/RecordingListModel.h"

#include "AutoFind.h"
#include "Clips/AIHealth.h"
#include "Clips/AutoFindManager.h"
#include "Clips/FastFind.h"
#include "Library/RecordingStore.h"
#include "ListedRecordings.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "Transcription/Transcriber.h"
#include "Views/Shared/StatusPill.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Kind = Recording::Status::Kind;
using TState = Transcriber::State;

const QDateTime now(QDate(2026, 12, 12), QTime(18, 0), Qt::UTC);

Recording recording(const QString &stem, Recording::Status status = {}, qint64 size = 0)
{
    return Recording{.stem = stem,
                     .url = QStringLiteral("/videos/Kestova/") + stem + QStringLiteral(".mp4"),
                     .fileSize = size,
                     .status = status};
}

TEST(StatusPill, LabelTintAndDot)
{
    const struct
    {
        const char *name;
        Recording::Status status;
        TState transcribe;
        std::optional<QString> unavailable;
        StatusPill pill;
    } cases[] = {
        {"offloaded with reels",
         Recording::Status::rendered(3),
         {},
         QStringLiteral("Offloaded"),
         {QStringLiteral("Offloaded · 3"), QStringLiteral("faint"), false}},
        {"offloaded new",
         {Kind::New},
         {},
         QStringLiteral("Offloaded"),
         {QStringLiteral("Offloaded"), QStringLiteral("faint"), false}},
        {"offloaded beats failed",
         {Kind::New},
         TState::failed(QStringLiteral("x")),
         QStringLiteral("Offloaded"),
         {QStringLiteral("Offloaded"), QStringLiteral("faint"), false}},
        {"no video",
         {Kind::Transcribed},
         {},
         QStringLiteral("No video"),
         {QStringLiteral("No video"), QStringLiteral("red"), false}},
        {"can't be read, with reels",
         Recording::Status::rendered(2),
         {},
         QStringLiteral("Can't be read"),
         {QStringLiteral("Can't be read · 2"), QStringLiteral("red"), false}},
        {"can't be read beats failed",
         {Kind::New},
         TState::failed(QStringLiteral("x")),
         QStringLiteral("Can't be read"),
         {QStringLiteral("Can't be read"), QStringLiteral("red"), false}},
        {"transcribing",
         Recording::Status::rendered(2),
         TState::running(QStringLiteral("x")),
         std::nullopt,
         {QStringLiteral("Transcribing…"), QStringLiteral("red"), true}},
        {"failed",
         {Kind::New},
         TState::failed(QStringLiteral("x")),
         std::nullopt,
         {QStringLiteral("Transcription failed"), QStringLiteral("red"), false}},
        {"queued while recording keeps the dot",
         {Kind::Recording},
         TState::queued(),
         std::nullopt,
         {QStringLiteral("Queued"), QStringLiteral("faint"), true}},
        {"recording", {Kind::Recording}, {}, std::nullopt, {QStringLiteral("Recording…"), QStringLiteral("red"), true}},
        {"paused for room",
         {Kind::Paused},
         {},
         std::nullopt,
         {QStringLiteral("Paused: the disk is full"), QStringLiteral("red"), false}},
        {"new", {Kind::New}, {}, std::nullopt, {QStringLiteral("New"), QStringLiteral("faint"), false}},
        {"transcribed",
         {Kind::Transcribed},
         {},
         std::nullopt,
         {QStringLiteral("Transcribed"), QStringLiteral("muted"), false}},
        {"one reel",
         Recording::Status::rendered(1),
         {},
         std::nullopt,
         {QStringLiteral("1 reel"), QStringLiteral("gold"), false}},
        {"no reels",
         Recording::Status::rendered(0),
         {},
         std::nullopt,
         {QStringLiteral("0 reels"), QStringLiteral("gold"), false}},
        {"twelve reels",
         Recording::Status::rendered(12),
         {},
         std::nullopt,
         {QStringLiteral("12 reels"), QStringLiteral("gold"), false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusPill::of(c.status, c.transcribe, c.unavailable), c.pill);
    }

    // What counts as unavailable.
    Recording damaged = recording(QStringLiteral("a"));
    EXPECT_EQ(StatusPill::unavailable(damaged), std::nullopt);
    damaged.unreadable = Recording::Unreadable::NoFrames;
    EXPECT_EQ(StatusPill::unavailable(damaged), QStringLiteral("Can't be read"));
    Recording missing = recording(QStringLiteral("a"));
    missing.videoMissing = true;
    EXPECT_EQ(StatusPill::unavailable(missing), QStringLiteral("No video"));
    missing.status = {Kind::Recording};
    EXPECT_EQ(StatusPill::unavailable(missing), std::nullopt);
    missing.offload = OffloadRecord{};
    EXPECT_EQ(StatusPill::unavailable(missing), QStringLiteral("Offloaded"));
}

TEST(RecordingList, SearchMatchesTitleStemRoomCodeAndCallName)
{
    Recording call = recording(QStringLiteral("2026-12-01_1015"));
    call.sidecar =
        Recording::Sidecar{.roomCode = QStringLiteral("abc-defg-hij"), .callName = QStringLiteral("Ärzte Weekly")};
    const QString title = QStringLiteral("Tuesday 1 Dec · 10:15");
    const struct
    {
        const char *query;
        bool matches;
    } cases[] = {
        {"", true},         {"  \t ", true},   {"DEFG", true},   {"ärzte", true}, {"ÄRZTE WEEK", true},
        {"12-01_10", true}, {"tuesday", true}, {" defg ", true}, {"zoom", false}, {"defg\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(RecordingListModel::matches(call, title, QString::fromUtf8(c.query)), c.matches);
    }
    // Without a sidecar only the title and stem count.
    EXPECT_FALSE(RecordingListModel::matches(recording(QStringLiteral("x")), title, QStringLiteral("defg")));
}

TEST(RecordingList, Facts)
{
    Recording probed = recording(QStringLiteral("a"), {}, 532'000);
    probed.probe = VideoProbe{.duration = 754, .width = 1280, .height = 720, .fps = 30};
    EXPECT_EQ(RecordingListModel::facts(probed, now), QStringLiteral("12 min · 532 KB"));
    Recording small = recording(QStringLiteral("b"), {}, 200);
    small.probe = VideoProbe{.duration = 44.6, .width = 1, .height = 1, .fps = 1};
    EXPECT_EQ(RecordingListModel::facts(small, now), QStringLiteral("45 s · 1 KB"));
    EXPECT_EQ(RecordingListModel::facts(recording(QStringLiteral("c")), now), QString());
    EXPECT_EQ(RecordingListModel::facts(recording(QStringLiteral("d"), {}, 2'500'000'000), now),
              QStringLiteral("2.5 GB"));
}

// A list model over a store whose scans give what the test says.
class RecordingListTest : public ::testing::Test, protected ListedRecordings
{
protected:
    ModelAccess access()
    {
        return ModelAccess{
            .selected = [this] { return selected; },
            .select = [this](const std::optional<QString> &url) { selected = url; },
            .reconcileSelection = {},
            .refresh = {},
            .isRunning = [this](const QString &url) { return running.contains(url); },
            .blockReason = [this](const QString &url) { return blocked.value(url); },
            .startPipeline = {},
        };
    }

    QVariant role(RecordingListModel &model, int row, RecordingListModel::Role role)
    {
        return model.data(model.index(row), role);
    }

    Transcriber transcriber;
    std::optional<QString> selected;
    QSet<QString> running;
    QHash<QString, std::optional<QString>> blocked;
};

TEST_F(RecordingListTest, FollowsTheStoreTheQueryAndTheSelection)
{
    RecordingListModel model(
        {.store = &store, .transcriber = &transcriber, .autoFind = nullptr, .model = access(), .now = [] {
             return now;
         }});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.total(), 0);
    EXPECT_EQ(model.emptyNote(), QStringLiteral("Nothing recorded yet. Take a call in any app, or drop a video here."));

    Recording call = recording(QStringLiteral("2026-12-02_0900"), Recording::Status::rendered(2), 5'000'000);
    call.sidecar = Recording::Sidecar{.roomCode = QStringLiteral("xyz-room")};
    publish({recording(QStringLiteral("2026-12-03_0900"), {Kind::Recording}), call,
             recording(QStringLiteral("2026-12-01_0900"))});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.total(), 3);
    EXPECT_EQ(model.emptyNote(), QString());
    EXPECT_EQ(role(model, 1, RecordingListModel::PillLabelRole), QStringLiteral("2 reels"));
    EXPECT_EQ(role(model, 1, RecordingListModel::PillTintRole), QStringLiteral("gold"));
    EXPECT_EQ(role(model, 1, RecordingListModel::FactsRole), QStringLiteral("5 MB"));
    EXPECT_EQ(role(model, 0, RecordingListModel::PillDotRole), true);
    EXPECT_EQ(role(model, 1, RecordingListModel::ThumbnailRole), QString());

    // The search narrows the rows, never the count.
    model.setQuery(QStringLiteral("ROOM"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(role(model, 0, RecordingListModel::StemRole), call.stem);
    EXPECT_EQ(model.total(), 3);
    model.setQuery(QStringLiteral("  nothing "));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.emptyNote(), QStringLiteral("No recording matches “  nothing ”."));
    model.setQuery(QString());
    ASSERT_EQ(model.rowCount(), 3);

    // Selection and runs are row roles.
    selected = call.url;
    model.selectionChanged();
    EXPECT_EQ(model.selectedRow(), 1);
    EXPECT_EQ(role(model, 1, RecordingListModel::SelectedRole), true);
    EXPECT_EQ(role(model, 0, RecordingListModel::SelectedRole), false);
    running.insert(call.url);
    model.runsChanged();
    EXPECT_EQ(role(model, 1, RecordingListModel::RunningRole), true);

    // The accessible label ends with the status, not the transcription state.
    EXPECT_TRUE(
        role(model, 1, RecordingListModel::AccessibleRole).toString().endsWith(QStringLiteral(", 5 MB, 2 reels")));

    // A changed field of the same rows keeps them (no reset); a new recording resets.
    QList<Recording> changed = listed;
    changed[2].status = {Kind::Transcribed};
    publish(changed);
    EXPECT_EQ(role(model, 2, RecordingListModel::PillLabelRole), QStringLiteral("Transcribed"));
    publish({recording(QStringLiteral("2026-12-04_0900"))});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.selectedRow(), -1);
}

TEST_F(RecordingListTest, ARowsStillAddressChangesOnlyWithItsStill)
{
    // Recordings whose video is gone show their kept still; only `early`
    // has one at first.
    QDir().mkpath(home.path(QStringLiteral("state/stills")));
    const auto keepStill = [&](const QString &stem) {
        QImage still(32, 18, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        ASSERT_TRUE(still.save(home.path(QStringLiteral("state/stills/") + stem + QStringLiteral(".jpg"))));
    };
    Recording early = recording(QStringLiteral("early"), {Kind::Transcribed});
    early.videoMissing = true;
    Recording late = recording(QStringLiteral("late"), {Kind::Transcribed});
    late.videoMissing = true;
    keepStill(early.stem);
    RecordingListModel model(
        {.store = &store, .transcriber = &transcriber, .autoFind = nullptr, .model = access(), .now = [] {
             return now;
         }});
    publish({early, late});
    ASSERT_TRUE(waitFor([&] { return !role(model, 0, RecordingListModel::ThumbnailRole).toString().isEmpty(); }));
    const QString earlyAddress = role(model, 0, RecordingListModel::ThumbnailRole).toString();
    EXPECT_TRUE(earlyAddress.startsWith(QStringLiteral("image://thumbs/early?rev=")));
    EXPECT_EQ(role(model, 1, RecordingListModel::ThumbnailRole), QString());

    // A still arriving for `late` leaves `early`'s address (and so its
    // loaded image) as it was.
    keepStill(late.stem);
    late.status = Recording::Status::rendered(1);
    publish({early, late});
    ASSERT_TRUE(waitFor([&] { return !role(model, 1, RecordingListModel::ThumbnailRole).toString().isEmpty(); }));
    EXPECT_TRUE(role(model, 1, RecordingListModel::ThumbnailRole)
                    .toString()
                    .startsWith(QStringLiteral("image://thumbs/late?rev=")));
    EXPECT_EQ(role(model, 0, RecordingListModel::ThumbnailRole), earlyAddress);
}

TEST_F(RecordingListTest, MenuEntriesFollowTheRecording)
{
    Recording live = recording(QStringLiteral("live"), {Kind::Recording});
    Recording missing = recording(QStringLiteral("missing"), Recording::Status::rendered(1));
    missing.videoMissing = true;
    missing.offload = OffloadRecord{};
    Recording plain = recording(QStringLiteral("plain"), {Kind::Transcribed});
    Recording searching = recording(QStringLiteral("searching"), {Kind::Transcribed});
    blocked.insert(searching.url, QStringLiteral("Already discovering content in this recording."));
    Recording paused = recording(QStringLiteral("paused"), {Kind::Paused});
    publish({live, missing, plain, searching, paused});
    RecordingListModel model(
        {.store = &store, .transcriber = &transcriber, .autoFind = nullptr, .model = access(), .now = [] {
             return now;
         }});

    const struct
    {
        int row;
        bool open, offload, remove;
    } cases[] = {
        {0, true, false, false},                         // still recording
        {1, false, false, true},                         // video gone
        {2, true, true, true},   {3, true, false, true}, // the Model blocks it
        {4, true, false, false},                         // its call goes on once the disk has room
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(role(model, c.row, RecordingListModel::CanOpenRole), c.open);
        EXPECT_EQ(role(model, c.row, RecordingListModel::CanOffloadRole), c.offload);
        EXPECT_EQ(role(model, c.row, RecordingListModel::CanDeleteRole), c.remove);
    }
}

TEST_F(RecordingListTest, ReadyChipFollowsAutomaticDiscovery)
{
    // Discovery found two clips in each call; one of them is rendered already.
    UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    const AutoFind::Record found{.outcome = AutoFind::Outcome::Found, .clips = 2};
    defaults.setValue(AutoFindManager::recordsKey,
                      AutoFind::recordsToJson({{QStringLiteral("found"), found}, {QStringLiteral("done"), found}}));
    FastFindStatus status;
    AIHealth health;
    AutoFindManager autoFind({.status = &status,
                              .health = &health,
                              .transcriber = &transcriber,
                              .defaults = [&] { return defaults; },
                              .now = {},
                              .recordingInProgress = {},
                              .enqueuePostImages = {},
                              .interval = AutoFindManager::defaultInterval});
    publish({recording(QStringLiteral("found"), {Kind::Transcribed}),
             recording(QStringLiteral("done"), Recording::Status::rendered(2)), recording(QStringLiteral("other"))});
    RecordingListModel model(
        {.store = &store, .transcriber = &transcriber, .autoFind = &autoFind, .model = access(), .now = [] {
             return now;
         }});
    EXPECT_EQ(role(model, 0, RecordingListModel::ReadyRole), QStringLiteral("2 pieces ready"));
    EXPECT_EQ(role(model, 1, RecordingListModel::ReadyRole), QString());
    EXPECT_EQ(role(model, 2, RecordingListModel::ReadyRole), QString());
    EXPECT_EQ(role(model, 0, RecordingListModel::DiscoveringRole), false);
}

} // namespace
