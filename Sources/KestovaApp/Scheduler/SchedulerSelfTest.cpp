#include "Scheduler/SchedulerSelfTest.h"

#include "DraftPlanner.h"
#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/LedgerFile.h"
#include "PostingSchedule.h"
#include "PrivateFile.h"
#include "Scheduler/AutoScheduler.h"
#include "Scheduler/DraftScheduling.h"
#include "Scheduler/FakeBuffer.h"
#include "Scheduler/FakeTransport.h"
#include "State/AppState.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <cstdio>
#include <sys/stat.h>

namespace SchedulerSelfTest {

namespace {

using Channel = PublishJob::Channel;
using Posts = QList<Reconciler::RemotePost>;
using Status = ChannelPost::Status;

const QString stem = QStringLiteral("2026-10-01_1000");
const QString zoneName = QStringLiteral("Europe/Ljubljana");

QString listText(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted.append(u'"' + item + u'"');
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// One run: its temporary folders, its clock, the shared fake transport and
// the failure count.
class Run
{
public:
    int execute();

private:
    void check(bool passed, const QString &name)
    {
        std::fprintf(stdout, "%s%s\n", passed ? "ok   " : "FAIL ", name.toUtf8().constData());
        if (!passed)
            ++m_failures;
    }
    SchedulerEnv env(const std::shared_ptr<FakeBuffer> &buffer) const
    {
        return SchedulerEnv{m_state,
                            m_workspace,
                            QJsonObject{{QStringLiteral("timezone"), zoneName}},
                            {m_channel},
                            m_transport,
                            buffer,
                            m_now,
                            QStringLiteral("selftest"),
                            std::make_shared<PassPace>()};
    }
    static std::shared_ptr<FakeBuffer> buffer(const Posts &posts, bool sentReadOK = true,
                                              const QMap<QString, PostingSchedule> &schedules = {})
    {
        auto fake = std::make_shared<FakeBuffer>();
        fake->posts = posts;
        fake->sentReadOK = sentReadOK;
        fake->schedules = schedules;
        return fake;
    }
    Reconciler::RemotePost remote(const QString &id, const QString &status,
                                  const std::optional<QDateTime> &dueAt = std::nullopt) const
    {
        return {id, m_channel.id, status, dueAt};
    }
    QString key(const QString &name) const { return stem + u'/' + name + QStringLiteral(".mp4"); }
    ReelLedger ledger() const { return LedgerFile::load(m_state); }
    std::optional<ChannelPost> post(const QString &name) const
    {
        const ReelEntry entry = ledger().entry(key(name));
        const auto found = entry.posts.constFind(m_channel.id);
        return found == entry.posts.cend() ? std::nullopt : std::optional<ChannelPost>(*found);
    }
    bool hasStatus(const QString &name, Status status) const
    {
        const std::optional<ChannelPost> found = post(name);
        return found && found->status == status;
    }
    void setPost(const QString &name, Status status, const QString &postID) const
    {
        LedgerFile::mutate(m_state, [&](ReelLedger &ledger) {
            const auto entry = ledger.reels.find(key(name));
            if (entry == ledger.reels.end() || !entry->posts.contains(m_channel.id))
                return;
            entry->posts[m_channel.id].status = status;
            entry->posts[m_channel.id].postId = postID;
        });
    }
    PostingSchedule schedule(const QStringList &times) const
    {
        PostingSchedule result{QTimeZone(zoneName.toUtf8()), {}};
        for (int day = 1; day <= 7; ++day)
            result.times.insert(day, times);
        return result;
    }
    QDateTime startOfDay(const QDateTime &moment) const
    {
        return moment.toTimeZone(QTimeZone(zoneName.toUtf8())).date().startOfDay(QTimeZone(zoneName.toUtf8()));
    }

    void setUp();
    void scenarios();
    void planners();

    int m_failures = 0;
    QString m_root;
    QString m_state;
    QString m_workspace;
    QString m_output;
    QDateTime m_now;
    Channel m_channel{QStringLiteral("ch1"), QStringLiteral("linkedin"), QStringLiteral("Bexa")};
    std::shared_ptr<FakeTransport> m_transport = std::make_shared<FakeTransport>();
};

void Run::setUp()
{
    m_output = m_workspace + QStringLiteral("/output/") + stem;
    QDir().mkpath(m_output);
    AppState::ensurePrivateDir(m_state);
    for (const QString &name : {QStringLiteral("A_one"), QStringLiteral("B_two"), QStringLiteral("C_three")}) {
        KVSupport::PrivateFile::write(QByteArray(2048, '\x01'), m_output + u'/' + name + QStringLiteral(".mp4"));
        KVSupport::PrivateFile::write((QStringLiteral("Caption ") + name).toUtf8(),
                                      m_output + u'/' + name + QStringLiteral(".txt"));
    }
    AutoScheduleSettings settings{.enabled = true, .queueLimit = 2, .horizonDays = 13};
    settings.save(m_state);
    m_now = QDateTime::currentDateTimeUtc();
    LedgerFile::mutate(m_state, [&](ReelLedger &ledger) {
        ledger.approve(key(QStringLiteral("A_one")), m_now.addSecs(-300));
        ledger.approve(key(QStringLiteral("B_two")), m_now.addSecs(-200));
        ledger.approve(key(QStringLiteral("C_three")), m_now.addSecs(-100));
    });
}

void Run::scenarios()
{
    const QString a = QStringLiteral("A_one");
    const QString b = QStringLiteral("B_two");
    const QString c = QStringLiteral("C_three");
    const QString d = QStringLiteral("D_four");
    const auto x1 = remote(QStringLiteral("x1"), QStringLiteral("scheduled"), m_now.addSecs(432000));
    const auto d1 = remote(QStringLiteral("d1"), QStringLiteral("draft"));
    const auto d2 = remote(QStringLiteral("d2"), QStringLiteral("draft"));
    const auto d3 = remote(QStringLiteral("d3"), QStringLiteral("draft"));
    const QMap<QString, PostingSchedule> noon{{m_channel.id, schedule({QStringLiteral("12:00")})}};

    // 1
    SchedulerStatus status = AutoScheduler::runPass(env(buffer({x1})));
    check(m_transport->drafts.size() == 3 &&
              std::none_of(m_transport->drafts.cbegin(), m_transport->drafts.cend(),
                           [](const FakeTransport::Draft &draft) { return draft.withVideo; }),
          QStringLiteral("approved reels saved as caption-only drafts"));
    check(m_transport->queued.isEmpty() && m_transport->uploads == 0,
          QStringLiteral("pass never queues or schedules (no upload)"));
    check(hasStatus(a, Status::draft) && hasStatus(b, Status::draft) && hasStatus(c, Status::draft) &&
              status.drafts == 3,
          QStringLiteral("A, B, C wait as drafts"));

    // 2
    AutoScheduler::runPass(env(buffer({x1, d1, d2, d3})));
    check(m_transport->queued.isEmpty() && m_transport->drafts.size() == 3,
          QStringLiteral("no duplicate drafts, nothing moved into the queue"));

    // 3
    AutoScheduler::runPass(env(buffer({x1, d1, d3})));
    const ReelEntry entryB = ledger().entry(key(b));
    check(entryB.review == ReviewState::pending && entryB.note &&
              entryB.note->startsWith(QStringLiteral("Removed in Buffer on")) && m_transport->drafts.size() == 3,
          QStringLiteral("draft deleted in Buffer -> Pending review with note"));

    // 4
    AutoScheduler::runPass(env(buffer({x1, d1}, false)));
    check(hasStatus(c, Status::draft), QStringLiteral("unknown (truncated read): draft left alone"));

    // 5
    const DraftScheduling::Preview unreadable = DraftScheduling::preview(env(buffer({x1, d1, d3})));
    check(unreadable.rows.isEmpty() && unreadable.plan.unreadable == QStringList{m_channel.id} &&
              m_transport->queued.isEmpty(),
          QStringLiteral("schedule drafts: unreadable posting schedule -> no plan"));

    // 6
    AutoScheduleSettings{.enabled = true, .queueLimit = 10, .horizonDays = 13}.save(m_state);
    const DraftScheduling::Preview plan = DraftScheduling::preview(env(buffer({x1, d1, d3}, true, noon)));
    QStringList planned;
    QSet<QDateTime> days;
    for (const DraftScheduling::Row &row : plan.rows) {
        planned.append(row.assignment.reelKey);
        days.insert(startOfDay(row.assignment.dueAt));
    }
    check(planned == QStringList{key(a), key(c)} && days.size() == 2 && !days.contains(startOfDay(*x1.dueAt)) &&
              m_transport->queued.isEmpty(),
          QStringLiteral("schedule drafts: plan oldest first, shown before sending"));

    // 7
    QList<ScheduleAssignment> assignments;
    for (const DraftScheduling::Row &row : plan.rows)
        assignments.append(row.assignment);
    const DraftScheduling::Outcome sent = DraftScheduling::confirm(env(buffer({x1, d1, d3}, true, noon)), assignments);
    QStringList queuedDrafts;
    QList<QDateTime> queuedTimes;
    for (const FakeTransport::Queued &queued : std::as_const(m_transport->queued)) {
        queuedDrafts.append(queued.draft);
        queuedTimes.append(queued.dueAt);
    }
    QList<QDateTime> plannedTimes;
    for (const ScheduleAssignment &assignment : std::as_const(assignments))
        plannedTimes.append(assignment.dueAt);
    check(sent.scheduled == 2 && queuedDrafts == QStringList{QStringLiteral("d1"), QStringLiteral("d3")} &&
              queuedTimes == plannedTimes && hasStatus(a, Status::scheduled),
          QStringLiteral("confirm schedules drafts at the planned times (ledger updated)"));

    // 8: Buffer gained a post in the planned slot since the plan.
    const QString slotTaken = QStringLiteral("confirm skips a slot taken since planning");
    if (plan.rows.isEmpty()) {
        check(false, slotTaken);
    } else {
        setPost(a, Status::draft, QStringLiteral("d1"));
        const ScheduleAssignment first = plan.rows.first().assignment;
        const auto foreign = remote(QStringLiteral("foreign"), QStringLiteral("scheduled"), first.dueAt.addSecs(600));
        const DraftScheduling::Outcome skipped =
            DraftScheduling::confirm(env(buffer({x1, d1, d3, foreign}, true, noon)), {first});
        check(skipped.scheduled == 0 && m_transport->queued.size() == 2, slotTaken);
    }

    // 9
    setPost(a, Status::scheduled, QStringLiteral("q1"));
    AutoScheduler::runPass(
        env(buffer({x1, remote(QStringLiteral("q1"), QStringLiteral("sent"), m_now.addSecs(-60)),
                    remote(QStringLiteral("q2"), QStringLiteral("scheduled"), m_now.addSecs(172800))})));
    check(std::holds_alternative<Lifecycle::Posted>(ledger().lifecycle(key(a), {m_channel.id}, m_now).state),
          QStringLiteral("sent -> Posted"));
    check(m_transport->released == QStringList{QStringLiteral("https://example.com/v1.mp4")},
          QStringLiteral("hosted video released once Buffer sent the post (got ") + listText(m_transport->released) +
              u')');
    check(m_transport->queued.size() == 2, QStringLiteral("pass after a send still queues nothing"));
    const qsizetype draftCount = m_transport->drafts.size();
    const qsizetype queuedCount = m_transport->queued.size();

    // 10
    auto outage = buffer({});
    outage->fail = true;
    status = AutoScheduler::runPass(env(outage));
    check(m_transport->drafts.size() == draftCount && m_transport->queued.size() == queuedCount &&
              !status.errors.isEmpty(),
          QStringLiteral("Buffer outage handled"));

    // 11
    const QString dFile = m_output + u'/' + d + QStringLiteral(".mp4");
    KVSupport::PrivateFile::write(QByteArray(2048, '\x02'), dFile);
    LedgerFile::mutate(m_state, [&](ReelLedger &ledger) { ledger.approve(key(d), QDateTime::currentDateTimeUtc()); });
    m_transport->draftNeedsVideo = true;
    AutoScheduler::runPass(
        env(buffer({x1, remote(QStringLiteral("q1"), QStringLiteral("sent"), m_now.addSecs(-60)),
                    remote(QStringLiteral("q2"), QStringLiteral("scheduled"), m_now.addSecs(172800))})));
    check(!m_transport->drafts.isEmpty() && m_transport->drafts.last().withVideo && hasStatus(d, Status::draft),
          QStringLiteral("draft with video when Buffer needs it"));

    // 12
    const QString refusalRecorded = QStringLiteral("Buffer refusal on confirm recorded, draft kept");
    const QString videoRecorded = QStringLiteral("draft's hosted video recorded so it can be released");
    QList<ScheduleAssignment> dAssignments;
    std::shared_ptr<FakeBuffer> dBuffer;
    if (!m_transport->drafts.isEmpty()) {
        m_transport->rejectQueue = true;
        dBuffer = buffer({remote(m_transport->drafts.last().id, QStringLiteral("draft"))}, true, noon);
        for (const DraftScheduling::Row &row : DraftScheduling::preview(env(dBuffer)).rows)
            if (row.assignment.reelKey == key(d))
                dAssignments.append(row.assignment);
    }
    if (dAssignments.isEmpty()) {
        check(false, refusalRecorded);
        check(false, videoRecorded);
    } else {
        DraftScheduling::confirm(env(dBuffer), dAssignments);
        check(ledger().entry(key(d)).failures >= 1 && hasStatus(d, Status::draft), refusalRecorded);
        const std::optional<ChannelPost> dPost = post(d);
        check(dPost && dPost->videoURL, videoRecorded);
    }

    // 13
    m_transport->rejectQueue = false;
    QFile::remove(dFile);
    const int uploads = m_transport->uploads;
    const DraftScheduling::Outcome missing =
        dAssignments.isEmpty()
            ? DraftScheduling::Outcome{}
            : DraftScheduling::confirm(env(dBuffer ? dBuffer : buffer({}, true, noon)), dAssignments);
    const bool explained = std::any_of(missing.lines.cbegin(), missing.lines.cend(), [](const QString &line) {
        return line.contains(QStringLiteral("no longer on this computer"));
    });
    check(!dAssignments.isEmpty() && missing.scheduled == 0 && m_transport->uploads == uploads && explained,
          QStringLiteral("missing local file: clear message, no upload (got ") + listText(missing.lines) + u')');
}

void Run::planners()
{
    const QTimeZone zone(zoneName.toUtf8());
    auto at = [&](int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 10, day), QTime(hour, minute), zone);
    };
    const PostingSchedule threeSlots =
        schedule({QStringLiteral("09:00"), QStringLiteral("12:00"), QStringLiteral("18:00")});
    auto plan = [&](std::optional<PostingSchedule> schedule, const QList<QDateTime> &scheduled, qint64 perDay,
                    qint64 queueLimit, int drafts) {
        QList<DraftPlanner::Draft> list;
        for (int n = 1; n <= drafts; ++n)
            list.append({QStringLiteral("r%1").arg(n), {QStringLiteral("c")}});
        return DraftPlanner::plan(at(20, 13), at(20, 13), at(30, 23),
                                  {DraftChannel{QStringLiteral("c"), schedule, scheduled, perDay, queueLimit}}, list);
    };
    auto times = [](const DraftPlan &plan) {
        QList<QDateTime> result;
        for (const ScheduleAssignment &assignment : plan.assignments)
            result.append(assignment.dueAt);
        return result;
    };

    const DraftPlan p1 = plan(threeSlots, {}, 1, 10, 3);
    check(!p1.assignments.isEmpty() && p1.assignments.first().dueAt == at(20, 18),
          QStringLiteral("planner: past slots skipped (first is today 18:00)"));
    check(times(p1) == QList<QDateTime>{at(20, 18), at(21, 9), at(22, 9)},
          QStringLiteral("planner: one reel per channel per day"));
    QStringList keys;
    for (const ScheduleAssignment &assignment : p1.assignments)
        keys.append(assignment.reelKey);
    check(keys == QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")},
          QStringLiteral("planner: oldest approved first"));

    const DraftPlan p2 = plan(threeSlots, {at(20, 18, 10)}, 1, 10, 1);
    check(!p2.assignments.isEmpty() && p2.assignments.first().dueAt == at(21, 9),
          QStringLiteral("planner: taken slot (foreign post 18:10) skipped, day full"));
    check(times(plan(threeSlots, {at(21, 15)}, 1, 10, 2)) == QList<QDateTime>{at(20, 18), at(22, 9)},
          QStringLiteral("planner: foreign post off-slot still fills its day"));
    check(times(plan(threeSlots, {at(20, 18)}, 2, 10, 2)) == QList<QDateTime>{at(21, 9), at(21, 12)},
          QStringLiteral("planner: perDay 2 setting, taken slot skipped"));
    const DraftPlan p5 = plan(threeSlots, {at(25, 9), at(26, 9)}, 1, 3, 3);
    check(p5.assignments.size() == 1 && p5.limitReached == QSet<QString>{QStringLiteral("c")},
          QStringLiteral("planner: queue limit caps future posts"));
    const DraftPlan p6 = plan(std::nullopt, {}, 1, 10, 3);
    check(p6.assignments.isEmpty() && p6.unreadable == QStringList{QStringLiteral("c")},
          QStringLiteral("planner: schedule unreadable -> no plan"));

    const QJsonArray bogus{QJsonObject{{QStringLiteral("day"), QStringLiteral("monday")},
                                       {QStringLiteral("times"), QJsonArray{QStringLiteral("09:00")}},
                                       {QStringLiteral("paused"), false}}};
    const QJsonArray monday{QJsonObject{{QStringLiteral("day"), QStringLiteral("mon")},
                                        {QStringLiteral("times"), QJsonArray{QStringLiteral("09:00")}}}};
    const std::optional<PostingSchedule> parsed = PostingSchedule::parse(monday, zoneName);
    check(!PostingSchedule::parse(bogus, QStringLiteral("Bogus/Zone")) && parsed &&
              parsed->times.value(2) == QStringList{QStringLiteral("09:00")},
          QStringLiteral("planner: Buffer schedule parsing"));

    const QList<DraftPlanner::Collision> collisions = DraftPlanner::collisions(
        {{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("scheduled"), at(22, 12)},
         {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("scheduled"), at(22, 12, 5)},
         {QStringLiteral("x"), QStringLiteral("d"), QStringLiteral("scheduled"), at(22, 12)}});
    check(collisions.size() == 1 && collisions.first().postIDs == QStringList{QStringLiteral("a"), QStringLiteral("b")},
          QStringLiteral("collision report: same channel, same slot"));
    check(QFile::exists(m_state + QStringLiteral("/scheduler.log")), QStringLiteral("log written"));
}

int Run::execute()
{
    m_root = QDir::tempPath() + QStringLiteral("/kv-sched-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A folder of its own: made here, by this run, for this user only.
    const bool made = ::mkdir(QFile::encodeName(m_root).constData(), 0700) == 0;
    m_state = m_root + QStringLiteral("/state");
    m_workspace = m_root + QStringLiteral("/ws");
    if (made) {
        setUp();
        scenarios();
        planners();
        QDir(m_root).removeRecursively();
    } else {
        check(false, QStringLiteral("temporary folder ") + m_root);
    }
    const Verdict result = verdict(m_failures);
    std::fputs(result.text.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return result.status;
}

} // namespace

int run()
{
    return Run().execute();
}

Verdict verdict(int failures)
{
    if (failures == 0)
        return {QStringLiteral("\nScheduler self-test passed.\n"), 0};
    return {u'\n' + QString::number(failures) + QStringLiteral(" FAILED\n"), 1};
}

} // namespace SchedulerSelfTest
