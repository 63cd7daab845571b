#include "AutoFind.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
const QDateTime since = now.addDays(-10);

// A finished, transcribed, long enough recording that ended after `since`.
AutoFind::Candidate eligible(const QString &stem = QStringLiteral("a"))
{
    return {.stem = stem,
            .startedAt = now.addDays(-1),
            .duration = 600.0,
            .finished = true,
            .transcribed = true,
            .endedAt = now.addDays(-1).addSecs(600)};
}

AutoFind::Record failed(int attempts, std::optional<qint64> secondsAgo)
{
    AutoFind::Record record{.attempts = attempts, .outcome = AutoFind::Outcome::Failed};
    if (secondsAgo)
        record.lastAttempt = now.addSecs(-*secondsAgo);
    return record;
}

TEST(AutoFind, WaitReasonsInOrder)
{
    using W = AutoFind::Wait;
    EXPECT_EQ(AutoFind::wait({.enabled = false, .recordingInProgress = true, .busy = true, .aiPaused = true}),
              W::Disabled);
    EXPECT_EQ(AutoFind::wait({.enabled = true, .recordingInProgress = true, .busy = true, .aiPaused = true}), W::AI);
    EXPECT_EQ(AutoFind::wait({.enabled = true, .recordingInProgress = true, .busy = true}), W::Recording);
    EXPECT_EQ(AutoFind::wait({.enabled = true, .busy = true}), W::Busy);
    EXPECT_EQ(AutoFind::wait({.enabled = true}), std::nullopt);
}

TEST(AutoFind, SkipReasons)
{
    using S = AutoFind::Skip;
    struct Case
    {
        const char *name;
        std::function<void(AutoFind::Candidate &)> change;
        std::optional<AutoFind::Record> record;
        std::optional<S> expected;
    };
    const std::optional<QDateTime> noDate;
    const Case cases[] = {
        {"eligible", [](auto &) {}, std::nullopt, std::nullopt},
        {"offloaded while recording",
         [](auto &c) {
             c.offloaded = true;
             c.finished = false;
         },
         {},
         S::Unavailable},
        {"video missing", [](auto &c) { c.videoMissing = true; }, {}, S::Unavailable},
        {"not finished", [](auto &c) { c.finished = false; }, {}, S::NotFinished},
        {"shortlist but no transcript",
         [](auto &c) {
             c.transcribed = false;
             c.hasShortlist = true;
         },
         {},
         S::NotTranscribed},
        {"shortlisted", [](auto &c) { c.hasShortlist = true; }, {}, S::AlreadyShortlisted},
        {"has reels", [](auto &c) { c.hasReels = true; }, {}, S::AlreadyShortlisted},
        {"unknown length", [](auto &c) { c.duration.reset(); }, {}, S::UnknownLength},
        {"180.0 passes", [](auto &c) { c.duration = 180.0; }, {}, std::nullopt},
        {"179.9 too short", [](auto &c) { c.duration = 179.9; }, {}, S::TooShort},
        {"ended at the start date", [](auto &c) { c.endedAt = since; }, {}, std::nullopt},
        {"ended a second earlier", [](auto &c) { c.endedAt = since.addSecs(-1); }, {}, S::TooOld},
        {"old but adopted",
         [](auto &c) {
             c.endedAt = since.addSecs(-1);
             c.adopted = true;
         },
         {},
         std::nullopt},
        {"falls back to the start",
         [](auto &c) {
             c.endedAt.reset();
             c.startedAt = since.addSecs(-1);
         },
         {},
         S::TooOld},
        {"no dates at all",
         [](auto &c) {
             c.endedAt.reset();
             c.startedAt.reset();
         },
         {},
         S::TooOld},
        {"found, 5 attempts", [](auto &) {}, AutoFind::Record{.attempts = 5, .outcome = AutoFind::Outcome::Found},
         S::Done},
        {"no moments", [](auto &) {}, AutoFind::Record{.attempts = 1, .outcome = AutoFind::Outcome::NoMoments},
         S::Done},
        {"failed 1799 s ago", [](auto &) {}, failed(1, 1799), S::WaitingRetry},
        {"failed 1800 s ago", [](auto &) {}, failed(1, 1800), std::nullopt},
        {"failed without a date", [](auto &) {}, failed(1, std::nullopt), std::nullopt},
        {"failed twice", [](auto &) {}, failed(2, 99999), S::GaveUp},
        {"no outcome, 2 attempts", [](auto &) {}, AutoFind::Record{.attempts = 2}, S::GaveUp},
        {"no outcome, 1 attempt", [](auto &) {}, AutoFind::Record{.attempts = 1}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AutoFind::Candidate candidate = eligible();
        c.change(candidate);
        EXPECT_EQ(AutoFind::skipReason(candidate, c.record, since, now), c.expected);
    }
    AutoFind::Candidate old = eligible();
    old.endedAt = since.addDays(-100);
    EXPECT_EQ(AutoFind::skipReason(old, std::nullopt, noDate, now), std::nullopt) << "no start date, never too old";
}

TEST(AutoFind, NextTakesTheNewestEligibleFirstOfTies)
{
    AutoFind::Candidate a = eligible(QStringLiteral("a"));
    AutoFind::Candidate b = eligible(QStringLiteral("b"));
    AutoFind::Candidate undated = eligible(QStringLiteral("undated"));
    undated.startedAt.reset();
    AutoFind::Candidate newest = eligible(QStringLiteral("newest"));
    newest.startedAt = now.addSecs(-60);
    newest.transcribed = false;

    EXPECT_EQ(AutoFind::next({undated, a, b, newest}, {}, since, now), QStringLiteral("a"));
    EXPECT_EQ(AutoFind::next({undated}, {}, since, now), QStringLiteral("undated"));
    AutoFind::Records records{{QStringLiteral("a"), {.attempts = 1, .outcome = AutoFind::Outcome::Found}}};
    EXPECT_EQ(AutoFind::next({a, b}, records, since, now), QStringLiteral("b"));
    EXPECT_EQ(AutoFind::next({newest}, {}, since, now), std::nullopt);
}

TEST(AutoFind, RecordingAnOutcomeClearsRenderStateAndCounts)
{
    const AutoFind::Record previous{.attempts = 1,
                                    .outcome = AutoFind::Outcome::Failed,
                                    .reason = QStringLiteral("x"),
                                    .renderQueue = QStringList{QStringLiteral("A")},
                                    .renderTried = QStringList{QStringLiteral("A")},
                                    .renderFailed = QStringLiteral("broke")};
    const AutoFind::Record found = AutoFind::record(previous, AutoFind::Outcome::Found, 3, std::nullopt, now);
    EXPECT_EQ(found,
              (AutoFind::Record{.attempts = 2, .lastAttempt = now, .outcome = AutoFind::Outcome::Found, .clips = 3}));
    const AutoFind::Record first =
        AutoFind::record(std::nullopt, AutoFind::Outcome::Failed, 0, QStringLiteral("  Timed out \n"), now);
    EXPECT_EQ(first.attempts, 1);
    EXPECT_EQ(first.reason, QStringLiteral("Timed out"));
}

TEST(AutoFind, OnlyUnreachableOrBusyServicesDoNotCount)
{
    EXPECT_TRUE(AutoFind::countsAsAttempt(std::nullopt));
    EXPECT_TRUE(AutoFind::countsAsAttempt(AIError::Kind::TooLarge));
    EXPECT_TRUE(AutoFind::countsAsAttempt(AIError::Kind::Other));
    EXPECT_FALSE(AutoFind::countsAsAttempt(AIError::Kind::Offline));
    EXPECT_FALSE(AutoFind::countsAsAttempt(AIError::Kind::Server));
}

TEST(AutoFind, FailureReasons)
{
    const QString generic = QStringLiteral("Something went wrong.");
    EXPECT_EQ(AutoFind::failureReason(QStringLiteral(" \n\t ")), generic);
    EXPECT_EQ(AutoFind::failureReason(QStringLiteral("HTTP 500 {\"error\":1}")), generic);
    EXPECT_EQ(AutoFind::failureReason(QStringLiteral("x stop_reason y")), generic);
    EXPECT_EQ(AutoFind::failureReason(QStringLiteral("Error\n    at main.js:1")), generic);
    EXPECT_EQ(AutoFind::failureReason(QString(400, QLatin1Char('a'))), QString(160, QLatin1Char('a')));
    // A family emoji is one character of several code points: never cut inside.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString text = QString(159, QLatin1Char('b'));
    for (int i = 0; i < 5; ++i)
        text += family;
    EXPECT_EQ(AutoFind::failureReason(text), QString(159, QLatin1Char('b')) + family);
}

TEST(AutoFind, RenderPicks)
{
    using P = AutoFind::Pick;
    const auto ids = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *id : list)
            out << QString::fromLatin1(id);
        return out;
    };
    const QList<P> abc{{QStringLiteral("A"), true}, {QStringLiteral("B"), false}, {QStringLiteral("C"), true}};
    EXPECT_EQ(AutoFind::renderPicks(abc, {QStringLiteral("C")}, 8), ids({"A"}));
    EXPECT_EQ(AutoFind::renderPicks({{QStringLiteral("A")}, {QStringLiteral("B")}}, {}, 8), ids({"A"}));
    EXPECT_EQ(AutoFind::renderPicks(abc, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 8),
              QStringList());
    EXPECT_EQ(AutoFind::renderPicks(abc, {}, 0), QStringList());
    QList<P> ten;
    for (int i = 0; i < 10; ++i)
        ten.append({QString(QChar(u'A' + i)), true});
    EXPECT_EQ(AutoFind::renderPicks(ten, {}, 8), ids({"A", "B", "C", "D", "E", "F", "G", "H"}));
    // Reel files carry upper-cased ids: a lower-case shortlist id that has
    // its reel counts as rendered.
    const QList<P> lower{{QStringLiteral("a"), true}, {QStringLiteral("b"), true}};
    EXPECT_EQ(AutoFind::renderPicks(lower, {QStringLiteral("A")}, 8), ids({"b"}));
}

TEST(AutoFind, NextRender)
{
    AutoFind::Record record{.attempts = 1,
                            .outcome = AutoFind::Outcome::Found,
                            .clips = 3,
                            .renderQueue = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                            .renderTried = QStringList{QStringLiteral("A")}};
    EXPECT_EQ(AutoFind::nextRender(record), QStringLiteral("B"));
    EXPECT_EQ(AutoFind::nextRender(std::nullopt), std::nullopt);
    AutoFind::Record untried = record;
    untried.renderTried.reset();
    EXPECT_EQ(AutoFind::nextRender(untried), QStringLiteral("A"));
    AutoFind::Record all = record;
    all.renderTried = all.renderQueue;
    EXPECT_EQ(AutoFind::nextRender(all), std::nullopt);
    AutoFind::Record broken = record;
    broken.renderFailed = QStringLiteral("x");
    EXPECT_EQ(AutoFind::nextRender(broken), std::nullopt);
    AutoFind::Record none = record;
    none.outcome = AutoFind::Outcome::NoMoments;
    EXPECT_EQ(AutoFind::nextRender(none), std::nullopt);
}

TEST(AutoFind, RecordsRoundTripWithReferenceDates)
{
    const QDateTime when = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 500), Qt::UTC);
    AutoFind::Records records{
        {QStringLiteral("s1"),
         {.attempts = 1,
          .lastAttempt = when,
          .outcome = AutoFind::Outcome::Found,
          .clips = 2,
          .renderQueue = QStringList{QStringLiteral("A")},
          .renderTried = QStringList{}}},
        {QStringLiteral("s2"), {.attempts = 2, .reason = QStringLiteral("x"), .renderFailed = QStringLiteral("y")}}};
    const QByteArray bytes = AutoFind::encodeRecords(records);
    EXPECT_TRUE(bytes.contains("\"lastAttempt\":100.5")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_EQ(AutoFind::decodeRecords(bytes), records);

    EXPECT_EQ(AutoFind::decodeRecords(R"({"s":{"attempts":1}})"), std::nullopt);
    EXPECT_EQ(AutoFind::decodeRecords(R"({"s":{"attempts":1,"clips":0,"outcome":"Found"}})"), std::nullopt);
    EXPECT_EQ(AutoFind::decodeRecords(R"({"s":{"attempts":"1","clips":0}})"), std::nullopt);
    EXPECT_EQ(AutoFind::decodeRecords("not json"), std::nullopt);
    const auto lenient = AutoFind::decodeRecords(R"({"s":{"attempts":1,"clips":0,"reason":null}})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->value(QStringLiteral("s")), (AutoFind::Record{.attempts = 1}));
}

} // namespace
