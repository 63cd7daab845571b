#include "Views/Setup/Onboarding.h"
#include "Views/Setup/OnboardingRailModel.h"

#include "CapturedLog.h"
#include "FileSizeLimit.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(QString::fromUtf8(text));
}

QJsonObject record(const char *text)
{
    return json(text).toObject();
}

class OnboardingState : public testing::Test
{
protected:
    QJsonObject stored() const { return defaults.value(Onboarding::key()).toObject(); }

    TempHome home;
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
};

TEST_F(OnboardingState, LoadingNormalisesWhatIsStoredAndSavesItAtOnce)
{
    const struct
    {
        const char *stored;
        const char *after;
        bool complete;
    } cases[] = {
        {nullptr, R"({"current":"updates","completed":[],"complete":false})", false},
        {R"({"current":"nowhere","completed":["updates","updates","later"],"complete":false})",
         R"({"current":"updates","completed":["updates"],"complete":false})", false},
        {R"({"current":"recorder","completed":[],"complete":true})",
         R"({"current":"recorder","completed":[],"complete":true})", true},
        {R"({"current":"consent","completed":["videoStyle","buffer","Updates"],"complete":false,"extra":1})",
         R"({"current":"consent","completed":["buffer","videoStyle"],"complete":false})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            defaults.setValue(Onboarding::key(), json(c.stored));
        else
            defaults.remove(Onboarding::key());
        EXPECT_EQ(Onboarding::storedComplete(defaults), c.complete);
        const Onboarding onboarding(defaults);
        EXPECT_EQ(onboarding.onboardingComplete(), c.complete);
        EXPECT_FALSE(onboarding.reopened());
        EXPECT_EQ(stored(), record(c.after));
    }
}

TEST_F(OnboardingState, ARecordThatDoesNotReadIsKeptAsideAndLeftInPlaceUntilAStep)
{
    const QString consentKey = QStringLiteral("onboarding.consentAcknowledged");
    const QVariant damaged[] = {
        QStringLiteral(R"({"current":"buffer","completed":["updates"]})"),
        QStringLiteral(R"({"current":"x","completed":[],"complete":"true"})"),
        QStringLiteral(R"({"current":"x","completed":[1],"complete":true})"),
        QStringLiteral(R"("complete")"),
        QStringLiteral(R"({"current":"complete","completed":["updates","syst)"), // cut off
    };
    for (const QVariant &value : damaged) {
        for (const bool consented : {false, true}) {
            SCOPED_TRACE(value.toString().toStdString() + (consented ? " consented" : ""));
            const QTemporaryDir here;
            UserDefaults prefs(here.filePath(QStringLiteral("defaults.ini")));
            prefs.setEntry(Onboarding::key(), value);
            if (consented)
                prefs.setValue(consentKey, true);

            // A set-up user (the consent step answered) goes to the main
            // window, not through the wizard again.
            EXPECT_EQ(Onboarding::storedComplete(prefs), consented);
            {
                const Onboarding onboarding(prefs);
                EXPECT_EQ(onboarding.onboardingComplete(), consented);
                EXPECT_TRUE(onboarding.recordUnreadable());
                EXPECT_EQ(onboarding.current(), QStringLiteral("updates"));
            }
            const Onboarding again(prefs); // a second start copies nothing more
            EXPECT_EQ(prefs.entry(Onboarding::key()), value);
            QStringList aside = prefs.keys().filter(QStringLiteral("onboarding.v1.damaged-"));
            ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\Aonboarding\\.v1\\.damaged-\\d{8}T\\d{6}Z\\z"))
                            .match(aside.first())
                            .hasMatch())
                << aside.first().toStdString();
            EXPECT_EQ(prefs.entry(aside.first()), value);
        }
    }

    // The user's first step writes the record; the copy stays.
    defaults.setEntry(Onboarding::key(), QStringLiteral("{\"current\""));
    Onboarding onboarding(defaults);
    onboarding.advance();
    EXPECT_EQ(stored(), record(R"({"current":"systemCheck","completed":["updates"],"complete":false})"));
    EXPECT_EQ(defaults.keys().filter(QStringLiteral("onboarding.v1.damaged-")).size(), 1);
}

// On a full disk at start the copy can't be made: the log says so, not that
// it was kept, and the user's first step with room again makes the copy
// before the record is written over.
TEST_F(OnboardingState, ARecordThatCouldNotBeKeptAsideIsWrittenOverOnlyOnceItIs)
{
    const QVariant damaged = QStringLiteral("{\"current\"");
    defaults.setEntry(Onboarding::key(), damaged);
    std::unique_ptr<Onboarding> onboarding;
    const CapturedLog log;
    {
        const FileSizeLimit full(QFileInfo(defaults.filePath()).size());
        onboarding = std::make_unique<Onboarding>(defaults);
    }
    EXPECT_TRUE(defaults.keys().filter(QStringLiteral("onboarding.v1.damaged-")).isEmpty());
    const QStringList said = log.captured().filter(QStringLiteral("kestova.onboarding "));
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("couldn't be kept aside"))) << said.first().toStdString();

    onboarding->advance();
    const QStringList aside = defaults.keys().filter(QStringLiteral("onboarding.v1.damaged-"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(defaults.entry(aside.first()), damaged);
    EXPECT_EQ(stored(), record(R"({"current":"systemCheck","completed":["updates"],"complete":false})"));
}

// Preferences that can't be read (a file the system refuses; bytes of no
// text) are no new user's: before, the wizard started over at its first
// step, could save none of its steps, and did so at every start. Now the
// session counts as set up, nothing is written and the file stays as it is;
// a step taken in the wizard opened again says it wasn't saved.
TEST_F(OnboardingState, PreferencesThatCantBeReadAreNoNewUsers)
{
    const QString path = defaults.filePath();
    const struct
    {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"a link that can't be opened", [&] { ASSERT_TRUE(QFile::link(path, path)); }},
        {"bytes that are not text", [&] { writeFile(path, QByteArray("\xff\xfe\x00\x9c\xc3[General]", 14)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make();
        const QByteArray before = readFile(path);
        const QFileInfo link(path);
        EXPECT_TRUE(Onboarding::storedComplete(defaults));
        Onboarding onboarding(defaults);
        EXPECT_TRUE(onboarding.onboardingComplete());
        EXPECT_TRUE(onboarding.preferencesUnreadable());
        EXPECT_EQ(onboarding.saveProblem(), QString());
        onboarding.setReopened(true);
        onboarding.advance();
        EXPECT_EQ(onboarding.saveProblem(), path + QStringLiteral(" can't be read; fix or remove it."));
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(QFileInfo(path).isSymLink(), link.isSymLink());
    }

    // A step saved again clears what was said.
    QFile::remove(path);
    Onboarding onboarding(defaults);
    EXPECT_FALSE(onboarding.preferencesUnreadable());
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".kept")) && QFile::link(path, path));
    onboarding.advance();
    EXPECT_FALSE(onboarding.saveProblem().isEmpty());
    ASSERT_TRUE(QFile::remove(path));
    onboarding.advance();
    EXPECT_EQ(onboarding.saveProblem(), QString());
    EXPECT_EQ(stored().value(QStringLiteral("current")), QStringLiteral("recorder"));
}

TEST_F(OnboardingState, OnlyTheValueOneOfTheResetVariableClearsTheRecord)
{
    defaults.setValue(QStringLiteral("systemCheck.passedVersion"), QStringLiteral("1.0"));
    defaults.setValue(QStringLiteral("onboarding.consentAcknowledged"), true);
    const char *finished = R"({"current":"complete","completed":["complete"],"complete":true})";
    const struct
    {
        const char *value;
        bool cleared;
    } cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}, {nullptr, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        defaults.setValue(Onboarding::key(), json(finished));
        std::optional<ScopedVariable> reset;
        if (c.value)
            reset.emplace("KESTOVA_RESET_ONBOARDING", c.value);
        const Onboarding onboarding(defaults);
        EXPECT_EQ(onboarding.onboardingComplete(), !c.cleared);
        EXPECT_EQ(onboarding.current(), c.cleared ? QStringLiteral("updates") : QStringLiteral("complete"));
        EXPECT_EQ(Onboarding::storedComplete(defaults), !c.cleared);
    }
    EXPECT_EQ(defaults.stringValue(QStringLiteral("systemCheck.passedVersion")), QStringLiteral("1.0"));
    EXPECT_TRUE(defaults.isTrue(QStringLiteral("onboarding.consentAcknowledged")));
}

TEST_F(OnboardingState, AdvanceBackJumpAndFinishAreSavedAsTheyHappen)
{
    Onboarding onboarding(defaults);
    for (int i = 0; i < 5; ++i)
        onboarding.advance();
    EXPECT_EQ(
        stored(),
        record(
            R"({"current":"buffer","completed":["brandInterview","recorder","systemCheck","updates","videoStyle"],"complete":false})"));

    onboarding.advance(); // buffer → consent
    onboarding.back();
    EXPECT_EQ(onboarding.current(), QStringLiteral("buffer"));
    EXPECT_EQ(onboarding.state(QStringLiteral("buffer")), QStringLiteral("current"));
    onboarding.advance();
    onboarding.back(); // consent was never done: it stays not done
    EXPECT_EQ(onboarding.state(QStringLiteral("consent")), QStringLiteral("notStarted"));

    onboarding.jump(QStringLiteral("complete"));
    onboarding.advance();
    EXPECT_EQ(onboarding.current(), QStringLiteral("complete"));
    EXPECT_TRUE(onboarding.completed().contains(QStringLiteral("complete")));

    onboarding.jump(QStringLiteral("no such step"));
    EXPECT_EQ(onboarding.current(), QStringLiteral("complete"));

    // Back on the first step writes nothing.
    onboarding.jump(QStringLiteral("updates"));
    defaults.setValue(Onboarding::key(), QStringLiteral("marker"));
    onboarding.back();
    EXPECT_EQ(defaults.value(Onboarding::key()), QJsonValue(QStringLiteral("marker")));
}

TEST_F(OnboardingState, FinishingWhileReopenedClosesTheWizardAndSignalsOnlyTheFirstFinish)
{
    Onboarding onboarding(defaults);
    int finishes = 0;
    QObject::connect(&onboarding, &Onboarding::finished, [&] { ++finishes; });
    onboarding.jump(QStringLiteral("consent"));
    onboarding.finish();
    EXPECT_TRUE(Onboarding::storedComplete(defaults));
    EXPECT_EQ(stored(), record(R"({"current":"consent","completed":["consent"],"complete":true})"));

    onboarding.jump(QStringLiteral("recorder"));
    onboarding.setReopened(true);
    onboarding.finish();
    EXPECT_TRUE(onboarding.onboardingComplete());
    EXPECT_FALSE(onboarding.reopened());
    EXPECT_EQ(finishes, 1);
}

TEST_F(OnboardingState, TheRailOpensDoneStepsAndTheFurthestOneReached)
{
    Onboarding onboarding(defaults);
    const auto open = [&] {
        QStringList ids;
        for (const Onboarding::Step &step : Onboarding::steps()) {
            if (onboarding.canJump(step.id))
                ids << step.id;
        }
        return ids;
    };
    EXPECT_EQ(open(), QStringList{QStringLiteral("updates")});
    onboarding.advance();
    EXPECT_EQ(open(), (QStringList{QStringLiteral("updates"), QStringLiteral("systemCheck")}));
    onboarding.back(); // the furthest point reached stays open
    EXPECT_EQ(open(), (QStringList{QStringLiteral("updates"), QStringLiteral("systemCheck")}));

    onboarding.setReopened(true);
    EXPECT_EQ(open().size(), 8);
    onboarding.setReopened(false);
    onboarding.finish();
    EXPECT_EQ(open().size(), 8);
    EXPECT_FALSE(onboarding.canJump(QStringLiteral("nowhere")));
}

TEST_F(OnboardingState, RailRowsShowStateEnabledAndWhatIsRead)
{
    Onboarding onboarding(defaults);
    OnboardingRailModel rail;
    QAbstractItemModelTester tester(&rail, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rail.setOnboarding(&onboarding);
    ASSERT_EQ(rail.rowCount(), 8);
    const auto row = [&](int r, int role) { return rail.data(rail.index(r), role); };

    EXPECT_EQ(row(0, OnboardingRailModel::AccessibleNameRole), QStringLiteral("Updates, current step"));
    EXPECT_EQ(row(6, OnboardingRailModel::AccessibleNameRole), QStringLiteral("Recording consent, not started"));
    EXPECT_TRUE(row(0, OnboardingRailModel::EnabledRole).toBool());
    EXPECT_FALSE(row(1, OnboardingRailModel::EnabledRole).toBool());
    EXPECT_EQ(row(7, OnboardingRailModel::PositionRole), 8);
    EXPECT_EQ(row(5, OnboardingRailModel::TitleRole), QStringLiteral("Connect Buffer"));

    for (int i = 0; i < 5; ++i)
        onboarding.advance();
    onboarding.jump(QStringLiteral("recorder"));
    EXPECT_EQ(row(2, OnboardingRailModel::AccessibleNameRole), QStringLiteral("Recorder, current step"));
    EXPECT_EQ(row(2, OnboardingRailModel::StateRole), QStringLiteral("current")); // done, yet current
    EXPECT_EQ(row(4, OnboardingRailModel::AccessibleNameRole), QStringLiteral("Video style, done"));
    EXPECT_TRUE(row(5, OnboardingRailModel::EnabledRole).toBool());
    EXPECT_FALSE(row(6, OnboardingRailModel::EnabledRole).toBool());

    rail.open(6); // not reached yet: nothing happens
    EXPECT_EQ(onboarding.current(), QStringLiteral("recorder"));
    rail.open(1);
    EXPECT_EQ(onboarding.current(), QStringLiteral("systemCheck"));
    EXPECT_EQ(row(4, OnboardingRailModel::StateRole), QStringLiteral("done"));
}

} // namespace
