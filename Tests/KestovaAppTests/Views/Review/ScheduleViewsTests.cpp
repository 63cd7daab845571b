#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "Views/Review/ScheduleChipModel.h"
#include "Views/Review/ScheduleSheetModel.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "ScheduleSheetWorld.h"
#include "Scheduler/DraftSchedulingWorld.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QQuickItem>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// Buffer's reads that wait while `held` is set.
class HeldBuffer final : public BufferQueueSource
{
public:
    std::atomic<bool> held{true};
    std::atomic<bool> reading{false};

    Outcome<BufferSnapshot, BufferQueueError> snapshot(const QStringList &, const QMap<QString, QDateTime> &) override
    {
        reading = true;
        while (held)
            QThread::msleep(5);
        return BufferSnapshot{};
    }
    QMap<QString, PostingSchedule> postingSchedules(const QStringList &) override { return {}; }
};

// The sheet as the sidebar shows it: made with `shown` set, over a window.
const QByteArray sheetHost = R"(
import QtQuick
import Kestova
Item {
    id: host
    width: 720; height: 720
    property ScheduleSheetModel sheetModel
    property bool showing: true
    ScheduleSheet {
        shown: host.showing
        model: host.sheetModel
        onDismissed: host.showing = false
    }
}
)";

class ScheduleViews : public ScheduleSheetWorld
{
protected:
    void SetUp() override
    {
        ScheduleSheetWorld::SetUp();
        world.buffer->schedules.remove(QStringLiteral("c2"));
    }
    ScheduleSheetModel::Services services()
    {
        return sheetServices(QStringLiteral("Not available in this build"), false);
    }
    void status(const std::function<void(SchedulerStatus &)> &change)
    {
        SchedulerStatus status;
        status.lastRun = world.now;
        status.source = QStringLiteral("app");
        change(status);
        ASSERT_FALSE(status.save(root).has_value());
        review->reload();
        settleReview();
    }
    static QQuickItem *one(QmlView &view, const QString &name)
    {
        const QList<QQuickItem *> found = view.findAll(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QString textOf(QmlView &view, const QString &name)
    {
        QQuickItem *item = one(view, name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // The sheet over its host, opened.
    static QQuickItem *openSheet(QmlView &view, ScheduleSheetModel &model)
    {
        QQuickItem *host = view.loadData(sheetHost, {{QStringLiteral("sheetModel"), QVariant::fromValue(&model)}}, 720);
        if (!host)
            return nullptr;
        host->setHeight(720);
        view.window().resize(720, 720);
        QObject *sheet = host->findChild<QObject *>(QStringLiteral("scheduleSheet"));
        if (!sheet || !waitFor([&] { return sheet->property("opened").toBool(); }))
            return nullptr;
        return host;
    }
};

TEST_F(ScheduleViews, SheetWithoutStatusOrPlan)
{
    ScheduleSheetModel model(services());
    QmlView view;
    ASSERT_TRUE(openSheet(view, model));
    EXPECT_TRUE(waitFor([&] { return !model.agentNote().isEmpty(); }));
    EXPECT_EQ(textOf(view, QStringLiteral("summary")),
              QStringLiteral("Not run yet — it runs when the app opens and 3 times a day."));
    EXPECT_FALSE(one(view, QStringLiteral("plan"))->isVisible());
    EXPECT_FALSE(one(view, QStringLiteral("outcome"))->isVisible());
    EXPECT_FALSE(one(view, QStringLiteral("problem"))->isVisible());
    EXPECT_EQ(textOf(view, QStringLiteral("agentNote")),
              QStringLiteral("Background helper: Not available in this build"));
    view.savePng(QStringLiteral("schedule-sheet-empty"));
    view.expectNoWarnings();
}

TEST_F(ScheduleViews, SheetNamesAnUnreadableSettingsFile)
{
    writeFile(root + QStringLiteral("/autoschedule.json"), R"({"enabled":false,"queueLimit":)");
    review->reload(); // its warning about the file is logged before the view is made
    settleReview();
    ScheduleSheetModel model(services());
    QmlView view;
    ASSERT_TRUE(openSheet(view, model));
    QQuickItem *line = one(view, QStringLiteral("settingsFile"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(textOf(view, QStringLiteral("settingsFile"))
                    .startsWith(QStringLiteral("autoschedule.json can't be read; fix or remove it.")));
    EXPECT_FALSE(one(view, QStringLiteral("sendSwitch"))->property("checked").toBool()) << "shown paused";
    view.savePng(QStringLiteral("schedule-sheet-unreadable-settings"));
    view.expectNoWarnings();
}

TEST_F(ScheduleViews, ReturnClosesTheSheet)
{
    ScheduleSheetModel model(services());
    QmlView view;
    QQuickItem *host = openSheet(view, model);
    ASSERT_TRUE(host);
    view.window().show();
    view.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !host->property("showing").toBool(); }));
    view.expectNoWarnings();
}

TEST_F(ScheduleViews, SheetWithAPlanThenItsOutcome)
{
    status([](SchedulerStatus &s) {
        s.channels = {
            {QStringLiteral("c1"), QStringLiteral("One"), QStringLiteral("tiktok"), 2, 10, true, true, {}},
            {QStringLiteral("c2"), QStringLiteral("Two"), QStringLiteral("linkedin"), 0, 10, false, true, {}}};
        s.drafts = 3;
        s.errors = {QStringLiteral("rec/x.mp4 → One: network")};
    });
    world.reel(QStringLiteral("01_a.mp4"), {QStringLiteral("c1"), QStringLiteral("c2")});
    const QString post = world.post(QStringLiteral("p1"));
    world.queued(QStringLiteral("q1"), QStringLiteral("c1"), world.now.addDays(3));
    world.queued(QStringLiteral("q2"), QStringLiteral("c1"), world.now.addDays(3).addSecs(600));
    ScheduleSheetModel model(services());
    QmlView view;
    ASSERT_TRUE(openSheet(view, model));
    model.makePlan();
    ASSERT_TRUE(waitFor([&] { return model.hasPlan(); }));
    ASSERT_EQ(model.rows()->rowCount(), 2);
    EXPECT_EQ(model.notes().size(), 1); // Two has no posting schedule
    EXPECT_EQ(model.collisions().size(), 1);
    EXPECT_TRUE(one(view, QStringLiteral("plan"))->isVisible());
    EXPECT_TRUE(one(view, QStringLiteral("problem"))->isVisible());
    // A hook's markup shows as typed.
    bool literal = false;
    const QList<QQuickItem *> rows = view.findAll(QStringLiteral("planRow"));
    EXPECT_EQ(rows.size(), 2);
    for (QQuickItem *row : rows) {
        EXPECT_EQ(row->property("textFormat").toInt(), 0) << "Text.PlainText";
        literal |= row->property("text").toString().contains(QStringLiteral("Hook <b>x</b>"));
    }
    EXPECT_TRUE(literal);
    view.savePng(QStringLiteral("schedule-sheet-plan"));

    model.confirm();
    ASSERT_TRUE(waitFor([&] { return model.hasOutcome(); }));
    EXPECT_TRUE(one(view, QStringLiteral("outcome"))->isVisible());
    EXPECT_FALSE(one(view, QStringLiteral("plan"))->isVisible());
    EXPECT_EQ(world.record(post).status, ChannelPost::Status::scheduled);
    view.savePng(QStringLiteral("schedule-sheet-outcome"));
    view.expectNoWarnings();
}

TEST_F(ScheduleViews, ChipStates)
{
    ScheduleChipModel model(review.get(), runner.get());
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("ScheduleChip"),
                          {{QStringLiteral("model"), QVariant::fromValue(&model)}}, 260));
    EXPECT_EQ(textOf(view, QStringLiteral("line")), QStringLiteral("Not run yet"));
    EXPECT_FALSE(view.find(QStringLiteral("spinner"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("problemDot"))->isVisible());

    status([](SchedulerStatus &s) {
        s.gate = QStringLiteral("Sending approved reels to Buffer is paused.");
        s.errors = {QStringLiteral("a: network")};
    });
    EXPECT_EQ(textOf(view, QStringLiteral("line")), QStringLiteral("Paused"));
    EXPECT_TRUE(view.find(QStringLiteral("problemDot"))->isVisible());
    view.savePng(QStringLiteral("schedule-chip-paused"));

    // A pass under way: the spinner, not the dot.
    auto held = std::make_shared<HeldBuffer>();
    SchedulerEnv env = world.env();
    env.queueSource = held;
    AutoSchedulerRunner passes([env] { return env; }, AutoSchedulerRunner::Timing{});
    ScheduleChipModel busy(review.get(), &passes);
    QmlView busyView;
    ASSERT_TRUE(busyView.load(QStringLiteral("Kestova"), QStringLiteral("ScheduleChip"),
                              {{QStringLiteral("model"), QVariant::fromValue(&busy)}}, 260));
    passes.runNow();
    ASSERT_TRUE(waitFor([&] { return held->reading.load(); }));
    EXPECT_TRUE(busyView.find(QStringLiteral("spinner"))->isVisible());
    EXPECT_FALSE(busyView.find(QStringLiteral("problemDot"))->isVisible());
    busyView.savePng(QStringLiteral("schedule-chip-running"));
    held->held = false;
    EXPECT_TRUE(waitFor([&] { return !passes.isRunning(); }));
    view.expectNoWarnings();
    busyView.expectNoWarnings();
}

} // namespace
