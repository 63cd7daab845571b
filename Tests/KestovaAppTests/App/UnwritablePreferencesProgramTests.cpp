// A user whose preferences folder a start with sudo left root's, in the real
// `kestova` on an X server: run by the "UnwritablePreferencesOnXvfb" test;
// skipped elsewhere.

#include "App/MainWindowProgram.h"
#include "TestWorkspace.h"
#include "UnwritableFolder.h"
#include "Views/Setup/Onboarding.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// On a step of the wizard (by default its consent step), every step before
// it done; the folder of the preferences then goes to another user. The
// tests run as root, whom no mode stops: the program is started without the
// capabilities that let root past modes and owners (setpriv), as the user it
// stands for.
class UnwritablePreferencesProgram : public MainWindowProgram
{
protected:
    virtual QString step() const { return QStringLiteral("consent"); }

    void SetUp() override
    {
        MainWindowProgram::SetUp();
        if (IsSkipped())
            return;
        QProcess without;
        without.setProcessChannelMode(QProcess::MergedChannels);
        without.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--bounding-set=") + UnwritableFolder::setAside(), QStringLiteral("true")});
        if (!without.waitForFinished(generousWaitMs) || without.exitStatus() != QProcess::NormalExit ||
            without.exitCode() != 0)
            GTEST_SKIP() << "can't start a program without those capabilities here: "
                         << without.readAll().toStdString();
        writeFile(Workspace::root() + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {});
        UserDefaults defaults = UserDefaults::standard(contentId);
        QJsonArray done;
        for (const Onboarding::Step &earlier : Onboarding::steps()) {
            if (earlier.id == step())
                break;
            done.append(earlier.id);
        }
        ASSERT_FALSE(
            defaults.setValue(QStringLiteral("onboarding.v1"), QJsonObject{{QStringLiteral("current"), step()},
                                                                           {QStringLiteral("completed"), done},
                                                                           {QStringLiteral("complete"), false}}));
        ASSERT_FALSE(defaults.setValue(QStringLiteral("autoTranscribe"), false));
        ASSERT_FALSE(defaults.setValue(QStringLiteral("autoFindReels"), false));
        QDir().mkpath(folder());
        preferences = QFileInfo(defaults.filePath()).absolutePath();
        before = readFile(defaults.filePath());
        unwritable.emplace(preferences);
        if (unwritable->unavailable())
            GTEST_SKIP() << unwritable->unavailable()->toStdString();
    }

    void startAsUser()
    {
        start({}, {}, {}, [](const QString &executable) {
            return qMakePair(QStringLiteral("setpriv"),
                             QStringList{QStringLiteral("--bounding-set=") + UnwritableFolder::setAside(), executable});
        });
    }

    // The wizard names the folder once, at its top, with the command that
    // gives it back; the consent box stays ticked, so Continue and "Open
    // Kestova" finish set-up for the session, and the main window keeps
    // saying it.
    void finishSetUpForTheSession()
    {
        startAsUser();
        consumed = 0; // said while the window was made
        ASSERT_TRUE(waitForLog(QStringLiteral("Preferences: the folder %1 can't be written (").arg(preferences)));
        ASSERT_TRUE(waitForDrawn(QRect(270, 0, 600, 120)));
        savePng(QStringLiteral("unwritable-preferences-consent"));

        // Past the banner's "Copy command" and its close button, and the
        // page's "Copy line", the box.
        keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
              QStringLiteral("space")});
        const std::optional<QRect> ready = readyContinue();
        ASSERT_TRUE(ready) << "the box sprang back: Continue stays off";
        savePng(QStringLiteral("unwritable-preferences-consent-ticked"));
        const QImage continueButton = picture(*ready);
        keys({QStringLiteral("Return")});
        // The last page, without Continue: Return presses its "Open Kestova".
        ASSERT_TRUE(waitForChange(*ready, continueButton));
        ASSERT_TRUE(goldButton());
        savePng(QStringLiteral("unwritable-preferences-complete"));
        keys({QStringLiteral("Return")});
        ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
        ASSERT_TRUE(waitForDrawn(QRect(270, 0, 600, 120)));
        savePng(QStringLiteral("unwritable-preferences-main-window"));
    }

    QString preferences;
    QByteArray before;
    std::optional<UnwritableFolder> unwritable;
};

// Set-up can be finished for the session; the folder is left as it was.
// Before, every step said "Couldn't save the setting: Permission denied."
// and the box sprang back, so set-up could not be finished.
TEST_F(UnwritablePreferencesProgram, SetUpCanBeFinishedForTheSession)
{
    ASSERT_NO_FATAL_FAILURE(finishSetUpForTheSession());
    EXPECT_EQ(readFile(UserDefaults::standard(contentId).filePath()), before);
}

// The user runs the banner's command, giving the folder back, and quits at
// once: what the session kept (set-up finished, the consent given) is in
// the preferences, so the next start needs no wizard. Before, only a
// setting changed after the folder was given back was saved, and the rest
// was lost at quit.
TEST_F(UnwritablePreferencesProgram, WhatTheSessionKeptIsSavedOnceTheFolderIsGivenBack)
{
    ASSERT_NO_FATAL_FAILURE(finishSetUpForTheSession());
    EXPECT_EQ(readFile(UserDefaults::standard(contentId).filePath()), before);
    unwritable->giveBack();
    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
    const UserDefaults saved = UserDefaults::standard(contentId);
    EXPECT_TRUE(saved.isTrue(QStringLiteral("onboarding.consentAcknowledged")));
    EXPECT_TRUE(onboardingRecord().value(QStringLiteral("complete")).toBool());
    EXPECT_FALSE(saved.boolValue(QStringLiteral("autoTranscribe")).value_or(true)) << "a choice made before is kept";
}

// The card's close button by keys: ringed when it has them, Return closes
// the card, for the session only: at the next start, the folder still
// refusing, it is back. Before, the card could not be closed.
TEST_F(UnwritablePreferencesProgram, TheCardClosesByKeysForTheSession)
{
    const auto startWithTheCard = [&] {
        startAsUser();
        consumed = 0;
        ASSERT_TRUE(waitForLog(QStringLiteral("Preferences: the folder %1 can't be written (").arg(preferences)));
        ASSERT_TRUE(waitForDrawn(QRect(270, 0, 600, 120)));
    };
    // The card's warning sign, red, at its top left.
    const auto warningShown = [&] {
        const QImage sign = picture(QRect(257, 16, 48, 48));
        for (int y = 0; y < sign.height(); ++y)
            for (int x = 0; x < sign.width(); ++x)
                if (const QColor c = sign.pixelColor(x, y); c.red() > 180 && c.green() < 110 && c.blue() < 110)
                    return true;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(startWithTheCard());
    ASSERT_TRUE(warningShown());
    const QSize size = x11.mapped(title).constFirst().geometry.size();
    // 16 in from the window's edge, 14 in from the card's.
    const QRect close(size.width() - 30 - 18, 30, 18, 18);
    ASSERT_TRUE(keyUntilRingIn(ringBand(close)));
    savePng(QStringLiteral("unwritable-preferences-close-ringed"));
    keys({QStringLiteral("Return")});
    EXPECT_TRUE(waitFor([&] { return !warningShown(); })) << "the card stayed";
    savePng(QStringLiteral("unwritable-preferences-card-closed"));

    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    ASSERT_NO_FATAL_FAILURE(startWithTheCard());
    EXPECT_TRUE(waitFor([&] { return warningShown(); })) << "the next session shows the card again";
}

// The wizard on its video style step, its looks drawn by the workspace's
// pipeline.
class UnwritablePreferencesVideoStyleProgram : public UnwritablePreferencesProgram
{
protected:
    QString step() const override { return QStringLiteral("videoStyle"); }
};

// A click on Continue as soon as it is on moves on to the next step, while
// the looks' stills are still being made.
TEST_F(UnwritablePreferencesVideoStyleProgram, AClickOnContinueMovesOnAtOnce)
{
    TestWorkspace::layOut();
    startAsUser();
    const std::optional<QRect> ready = readyContinue();
    ASSERT_TRUE(ready);
    savePng(QStringLiteral("unwritable-preferences-video-style"));
    // The rail marks the step the wizard is on.
    const QRect rail(0, 0, 240, x11.mapped(title).constFirst().geometry.height());
    const QImage before = picture(rail);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(ready->center().x()), QString::number(ready->center().y()), QStringLiteral("click"),
             QStringLiteral("1")});
    EXPECT_TRUE(waitForChange(rail, before)) << "the click on Continue was lost";
    savePng(QStringLiteral("unwritable-preferences-after-video-style"));
}

} // namespace
