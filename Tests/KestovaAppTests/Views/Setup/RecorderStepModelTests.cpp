#include "Views/Setup/RecorderStepModel.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using Login = Recorder::LoginState;
using Status = Recorder::Status;
using Snapshot = RecorderStepModel::Snapshot;

TEST(RecorderStep, ReadyNeedsARegisteredRecorderThatRuns)
{
    const struct
    {
        Login login;
        bool running;
        bool acknowledged;
        bool ready;
    } cases[] = {
        {Login::enabled, true, false, true},           {Login::enabled, false, true, false},
        {Login::requiresApproval, true, false, false}, {Login::requiresApproval, true, true, true},
        {Login::requiresApproval, false, true, false}, {Login::notRegistered, true, true, false},
        {Login::notFound, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.login) << c.running << c.acknowledged);
        EXPECT_EQ(
            RecorderStepModel::ready({.loginState = c.login, .isRunning = c.running, .acknowledged = c.acknowledged}),
            c.ready);
    }
}

TEST(RecorderStep, RowsFollowTheControllersState)
{
    EXPECT_EQ(RecorderStepModel::loginText({.loginState = Login::notFound}),
              QStringLiteral("Not set to start at login yet"));
    EXPECT_EQ(RecorderStepModel::loginText({.loginState = Login::requiresApproval}), Recorder::approvalText());
    EXPECT_TRUE(Recorder::approvalText().contains(Recorder::unmaskCommand()));

    EXPECT_EQ(RecorderStepModel::buttonText({.status = Status::running}), QStringLiteral("Repair recorder"));
    for (const Status status : {Status::off, Status::needsApproval, Status::notEmbedded})
        EXPECT_EQ(RecorderStepModel::buttonText({.status = status}), QStringLiteral("Install recorder"));
    // Installed and set to start at login, only not running now: it is started.
    EXPECT_EQ(RecorderStepModel::buttonText({.loginState = Login::enabled, .status = Status::off}),
              QStringLiteral("Start recorder"));
    EXPECT_EQ(RecorderStepModel::buttonText({.loginState = Login::enabled, .status = Status::notEmbedded}),
              QStringLiteral("Install recorder"));

    const Snapshot other{.status = Status::running,
                         .isRunning = true,
                         .runningOtherCopy = true,
                         .runningURL = QStringLiteral("/opt/elsewhere/KestovaRecorder")};
    EXPECT_EQ(RecorderStepModel::runningText(other), QStringLiteral("Recorder already running"));
    EXPECT_TRUE(RecorderStepModel::runningNote(other).startsWith(
        QStringLiteral("Running from /opt/elsewhere/KestovaRecorder. ")));
    EXPECT_EQ(RecorderStepModel::chipText(other), QStringLiteral("RECORDER ON"));
    EXPECT_EQ(RecorderStepModel::runningNote({.isRunning = true}), QString());
}

TEST(RecorderStep, SaysWhereTheRecorderSaysItIsAndHowItStarts)
{
    // The recorder chose between its tray icon and its own window; a
    // recorder that doesn't say is not placed anywhere.
    const std::pair<QString, QString> places[] = {
        {QStringLiteral("tray"), QStringLiteral("Running — look for its icon in your system tray")},
        {QStringLiteral("window"), QStringLiteral("Running — your desktop shows no tray icons, so it is in its own "
                                                  "Kestova Recorder window")},
        {QString(), QStringLiteral("Running")},
    };
    for (const auto &[presence, text] : places)
        EXPECT_EQ(RecorderStepModel::runningText({.isRunning = true, .presence = presence}), text)
            << presence.toStdString();
    // The step's words about the tray hold only where there is one.
    const Snapshot inWindow{.isRunning = true, .presence = QStringLiteral("window")};
    EXPECT_EQ(
        RecorderStepModel::introduction(inWindow),
        QStringLiteral("The recorder starts by itself with every call, in any app: Zoom, Meet, Teams, Slack and "
                       "more. Your desktop shows no tray icons, so it lives in its own Kestova Recorder window."));
    EXPECT_TRUE(RecorderStepModel::devicesNote(inWindow).endsWith(
        QStringLiteral("Permissions and Setup in the Menu of its window says what to fix.")));
    // Before it runs (or when it doesn't say), the desktop's tray decides
    // where it will be; once it says, its word holds.
    const struct
    {
        bool isRunning;
        const char *presence;
        bool trayShows;
        bool inWindow;
    } where[] = {
        {true, "tray", true, false},  {true, "tray", false, false},  {false, "", true, false},
        {true, "", true, false},      {false, "", false, true},      {true, "", false, true},
        {true, "window", true, true}, {true, "window", false, true},
    };
    for (const auto &w : where) {
        SCOPED_TRACE(std::string(w.presence) + (w.isRunning ? " running" : " stopped") +
                     (w.trayShows ? ", a tray shows" : ", no tray"));
        const Snapshot s{.isRunning = w.isRunning, .presence = QString::fromUtf8(w.presence), .trayShows = w.trayShows};
        if (w.inWindow) {
            EXPECT_EQ(RecorderStepModel::introduction(s), RecorderStepModel::introduction(inWindow));
            EXPECT_EQ(RecorderStepModel::devicesNote(s), RecorderStepModel::devicesNote(inWindow));
        } else {
            EXPECT_TRUE(RecorderStepModel::introduction(s).startsWith(
                QStringLiteral("The recorder lives in your system tray")));
            EXPECT_TRUE(RecorderStepModel::devicesNote(s).endsWith(
                QStringLiteral("its tray menu's checklist says what to fix.")));
        }
    }

    const Snapshot autostart{
        .loginState = Login::enabled, .status = Status::running, .isRunning = true, .startsFromAutostart = true};
    EXPECT_EQ(RecorderStepModel::loginText(autostart),
              QStringLiteral("Starts at login, from your desktop's autostart"));
    EXPECT_EQ(RecorderStepModel::chipNote(autostart),
              QStringLiteral("Starts at login, from your desktop's autostart."));
    EXPECT_TRUE(RecorderStepModel::ready(autostart));
    EXPECT_EQ(RecorderStepModel::loginText({.loginState = Login::enabled}),
              QStringLiteral("Starts at every login and restarts by itself if it crashes"));
}

TEST(RecorderStep, TheChipForEveryStatus)
{
    const QString error = QStringLiteral("Couldn't start the recorder.");
    const struct
    {
        Status status;
        const char *text;
        QString note;
        QString help;
        const char *action;
        QString error;
    } cases[] = {
        {Status::running, "RECORDER ON", {}, QStringLiteral("/usr/bin/KestovaRecorder"), "", {}},
        {Status::off, "RECORDER OFF", QStringLiteral("Calls won't be recorded."), {}, "start", error},
        {Status::needsApproval, "RECORDER OFF", Recorder::approvalText(), {}, "copy", error},
        {Status::notEmbedded, "RECORDER OFF", {}, QStringLiteral("This build doesn't include the recorder"), "", error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text + std::to_string(int(c.status)));
        const Snapshot s{.status = c.status, .runningURL = QStringLiteral("/usr/bin/KestovaRecorder"), .error = error};
        EXPECT_EQ(RecorderStepModel::chipText(s), QString::fromUtf8(c.text));
        EXPECT_EQ(RecorderStepModel::chipNote(s), c.note);
        EXPECT_EQ(RecorderStepModel::chipHelp(s), c.help);
        EXPECT_EQ(RecorderStepModel::chipAction(s), QString::fromUtf8(c.action));
        EXPECT_EQ(RecorderStepModel::chipError(s), c.error); // not while the recorder runs
    }
    // Running, but its set-up needs the user: the chip says both, and where
    // the recorder shows what.
    const Snapshot attention{.status = Status::running, .presence = QStringLiteral("tray"), .needsAttention = true};
    EXPECT_EQ(RecorderStepModel::chipText(attention), QStringLiteral("RECORDER ON"));
    EXPECT_EQ(RecorderStepModel::chipNote(attention),
              QStringLiteral("It needs attention: see Permissions and Setup in its tray menu."));
    // The step's running row says the same, not a plain "Running".
    EXPECT_EQ(
        RecorderStepModel::runningText({.isRunning = true, .presence = QStringLiteral("tray"), .needsAttention = true}),
        QStringLiteral("Running, but its camera or microphone needs attention: see Permissions and Setup in its "
                       "tray menu."));
    EXPECT_EQ(RecorderStepModel::runningText(
                  {.isRunning = true, .presence = QStringLiteral("window"), .needsAttention = true}),
              QStringLiteral("Running, but its camera or microphone needs attention: see Permissions and Setup in the "
                             "Menu of its Kestova Recorder window."));
}

TEST(RecorderStep, TheAcknowledgementIsSharedThroughTheDefaultsAndCopyPutsTheCommandOnTheClipboard)
{
    TempHome home;
    const UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    RecorderStepModel wizard(nullptr, defaults);
    RecorderStepModel settings(nullptr, defaults);
    EXPECT_FALSE(settings.approvalAcknowledged());
    wizard.setApprovalAcknowledged(true);
    EXPECT_TRUE(settings.approvalAcknowledged());
    EXPECT_TRUE(defaults.isTrue(RecorderStepModel::acknowledgedKey()));

    settings.copyCommand();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("systemctl --user unmask com.veltrano.kestovarecorder.service"));
}

} // namespace
