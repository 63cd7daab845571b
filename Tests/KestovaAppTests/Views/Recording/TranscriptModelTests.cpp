#include "Views/Recording/TranscriptModel.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QByteArray lines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("[0:%1.00|%2] line %3\n").arg(i, 2, 10, QLatin1Char('0')).arg(i).arg(i).toUtf8();
    return out;
}

class TranscriptModelTest : public ::testing::Test
{
protected:
    TempHome home;
    QString ws = home.path(QStringLiteral("ws"));
    Transcriber transcriber;

    Recording recording(Recording::Status::Kind kind = Recording::Status::Kind::Transcribed) const
    {
        return {.stem = QStringLiteral("call"), .url = home.path(QStringLiteral("rec/call.mp4")), .status = {kind}};
    }
    QString file() const { return ws + QStringLiteral("/jobs/call/call_ts.txt"); }

    std::unique_ptr<TranscriptModel> shown(const QByteArray &bytes, TranscriptModel::Reader reader = {},
                                           std::chrono::milliseconds copied = TranscriptModel::copiedReset)
    {
        writeFile(file(), bytes);
        auto model = std::make_unique<TranscriptModel>(transcriber, nullptr, ws, nullptr, copied, std::move(reader));
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, model.get());
        model->setRecording(recording());
        model->setVisible(true);
        const bool any = !bytes.isEmpty();
        EXPECT_TRUE(waitFor([&] { return !any || model->lineCount() > 0; }));
        return model;
    }
};

TEST_F(TranscriptModelTest, FirstFortyRowsShowAllAndShowLess)
{
    auto forty = shown(lines(40));
    EXPECT_EQ(forty->rowCount(), 40);
    EXPECT_EQ(forty->moreCount(), 0);
    EXPECT_FALSE(forty->showLess());

    auto model = shown(lines(41));
    EXPECT_EQ(model->lineCount(), 41);
    EXPECT_EQ(model->rowCount(), 40);
    EXPECT_EQ(model->moreCount(), 1);
    model->setShowAll(true);
    EXPECT_EQ(model->rowCount(), 41);
    EXPECT_TRUE(model->showLess());

    // A search hides "Show less"; clearing it brings back the whole list.
    model->setQuery(QStringLiteral("LINE 4"));
    EXPECT_EQ(model->matchCount(), 2) << "line 4 and line 40, case ignored";
    EXPECT_FALSE(model->showLess());
    model->clearQuery();
    EXPECT_EQ(model->rowCount(), 41);
    EXPECT_TRUE(model->showLess());
    model->setShowAll(false);
    EXPECT_EQ(model->rowCount(), 40);
}

TEST_F(TranscriptModelTest, SearchOfBlanksAndWithoutMatches)
{
    auto model = shown(lines(45));
    model->setQuery(QStringLiteral(" \t "));
    EXPECT_EQ(model->matchCount(), 45) << "blanks match every line";
    EXPECT_EQ(model->rowCount(), 45) << "and lift the 40-row cap";
    EXPECT_EQ(model->moreCount(), 0);
    EXPECT_FALSE(model->showLess());

    model->setQuery(QStringLiteral("nothing like it"));
    EXPECT_EQ(model->matchCount(), 0);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->moreCount(), 0);

    model->setQuery(QStringLiteral("  line 7 "));
    EXPECT_EQ(model->matchCount(), 1);
    model->setQuery(QStringLiteral("0:07"));
    EXPECT_EQ(model->matchCount(), 0) << "the stamp is not searched";
    EXPECT_EQ(model->lineCount(), 45) << "the count never depends on the search";
}

TEST_F(TranscriptModelTest, CurrentLineFollowsThePlayer)
{
    auto model = shown("[0:10|10.0] one\n[0:12|12.04] two\n[0:13|13.0] three\n");
    const struct
    {
        double time;
        int id;
    } cases[] = {{9.9, -1}, {11.9, 0}, {12.0, 1}, {13.0, 2}};
    for (const auto &c : cases) {
        model->setCurrentTime(c.time);
        EXPECT_EQ(model->currentId(), c.id) << c.time;
    }
    EXPECT_TRUE(model->data(model->index(2), TranscriptModel::CurrentRole).toBool());

    double playedFrom = -1;
    QObject::connect(model.get(), &TranscriptModel::playFrom, [&](double seconds) { playedFrom = seconds; });
    model->play(1);
    EXPECT_EQ(playedFrom, 12.04);
    EXPECT_EQ(model->currentId(), 1) << "the highlight moves at once";

    // A current line filtered out by the search has no row to highlight.
    model->setQuery(QStringLiteral("three"));
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_FALSE(model->data(model->index(row), TranscriptModel::CurrentRole).toBool());
}

TEST_F(TranscriptModelTest, CopyTextAndItsConfirmation)
{
    auto model = shown("[0:01.5|1.5] Hello there\n[0:03|3.0] Second\n", {}, 1000ms);
    model->setQuery(QStringLiteral("second"));
    EXPECT_EQ(model->copyText(), QStringLiteral("[0:01] Hello there\n[0:03] Second")) << "whatever the search";

    QElapsedTimer clock;
    clock.start();
    model->copyTranscript();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->copyText());
    EXPECT_TRUE(model->copied());
    ASSERT_TRUE(waitFor([&] { return clock.elapsed() >= 700; }));
    ASSERT_TRUE(model->copied());
    model->copyTranscript();
    ASSERT_TRUE(waitFor([&] { return !model->copied(); }));
    EXPECT_LT(clock.elapsed(), 1600) << "the first copy's reset ends the mark; the second doesn't postpone it";
}

TEST_F(TranscriptModelTest, LoadKeyAndTheNewestLoadWins)
{
    QSemaphore firstStarted;
    QSemaphore firstMayFinish;
    std::atomic<int> calls = 0;
    auto slowFirst = [&](const QString &path) {
        if (calls++ == 0) {
            firstStarted.release();
            firstMayFinish.acquire();
            return TranscriptLine::Read{TranscriptLine::parse(QStringLiteral("[0:00|0] old\n")), std::nullopt};
        }
        return TranscriptLine::read(path);
    };
    auto model = shown({}, slowFirst);
    EXPECT_EQ(model->loadKey(), QStringLiteral("call|2:0"));
    ASSERT_TRUE(firstStarted.tryAcquire(1, 30000));

    writeFile(file(), "[0:00|0] new\n");
    Recording rendered = recording(Recording::Status::Kind::Rendered);
    rendered.status.reelCount = 1;
    model->setRecording(rendered);
    ASSERT_TRUE(waitFor([&] { return model->lineCount() == 1; }));
    firstMayFinish.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // delivers the older read's result
    EXPECT_EQ(model->lines().value(0).text, QStringLiteral("new")) << "the older read finished last";

    // The same key reads nothing again.
    model->load();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(calls, 2);
}

TEST_F(TranscriptModelTest, ReadsAgainWhenATranscriptionStartedHereEnds)
{
    auto model = shown({});
    EXPECT_EQ(model->lineCount(), 0);
    EXPECT_EQ(model->cardTitle(), QStringLiteral("No *speech* found.")) << "a 0-byte file";
    writeFile(file(), "[0:00|0] now there is speech\n");
    // The queue takes no recording without video; it still calls back.
    Recording noVideo = recording();
    noVideo.videoMissing = true;
    model->setRecording(noVideo);
    model->start();
    ASSERT_TRUE(waitFor([&] { return model->lineCount() == 1; }));
}

TEST_F(TranscriptModelTest, AnUnreadableFileIsNotNoSpeech)
{
    ASSERT_TRUE(QDir().mkpath(file()));
    auto model = std::make_unique<TranscriptModel>(transcriber, nullptr, ws);
    model->setRecording(recording());
    model->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return model->readError().has_value(); }));
    EXPECT_EQ(model->cardTitle(), QStringLiteral("No transcript *yet.*"));
    EXPECT_TRUE(model->cardFailure().startsWith(QStringLiteral("The transcript can't be read: ")));
    EXPECT_EQ(model->cardButton(), QStringLiteral("Transcribe again"));
}

TEST(TranscriptCard, FollowsTheQueueAndTheStatus)
{
    using K = Recording::Status::Kind;
    using State = Transcriber::State;
    const QString notYet = QStringLiteral("No transcript *yet.*");
    struct Case
    {
        const char *name;
        State queue;
        K status;
        QString title;
        QString button;
        bool enabled;
        QString spinner;
        QString failure;
    };
    const Case cases[] = {
        {"idle transcribed",
         {},
         K::Transcribed,
         QStringLiteral("No *speech* found."),
         QStringLiteral("Transcribe again"),
         true,
         {},
         {}},
        {"idle recording", {}, K::Recording, notYet, QStringLiteral("Transcribe"), false, {}, {}},
        {"idle new", {}, K::New, notYet, QStringLiteral("Transcribe"), true, {}, {}},
        {"idle rendered", {}, K::Rendered, notYet, QStringLiteral("Transcribe"), true, {}, {}},
        {"queued",
         State::queued(),
         K::Transcribed,
         notYet,
         {},
         true,
         QStringLiteral("Queued — waiting for another transcription to finish…"),
         {}},
        {"running",
         State::running(QStringLiteral("Transcribing 40%")),
         K::New,
         notYet,
         {},
         true,
         QStringLiteral("Transcribing 40%"),
         {}},
        {"failed", State::failed(QStringLiteral("exit 1")), K::New, notYet, {}, true, {}, QStringLiteral("exit 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TranscriptModel::Card card = TranscriptModel::card(c.queue, c.status, std::nullopt);
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.button, c.button);
        EXPECT_EQ(card.buttonEnabled, c.enabled);
        EXPECT_EQ(card.spinner, c.spinner);
        EXPECT_EQ(card.failure, c.failure);
        EXPECT_EQ(card.retry, !c.failure.isEmpty());
    }
    const TranscriptModel::Card recordingNow = TranscriptModel::card({}, K::Recording, std::nullopt);
    EXPECT_EQ(recordingNow.below, QStringLiteral("Available once the recording ends."));
    EXPECT_TRUE(recordingNow.note.contains(QStringLiteral("on this computer")));
    EXPECT_TRUE(TranscriptModel::card({}, K::Transcribed, std::nullopt).note.endsWith(QStringLiteral("(tray menu).")));
}

} // namespace
