#include "Views/Setup/RecorderStepModel.h"

#include "Views/Shared/SaveProblem.h"

#include <QClipboard>
#include <QGuiApplication>

RecorderStepModel::RecorderStepModel(Recorder *recorder, UserDefaults defaults, QObject *parent)
    : QObject(parent), m_recorder(recorder), m_defaults(std::move(defaults))
{
    if (recorder)
        connect(recorder, &Recorder::stateChanged, this, &RecorderStepModel::changed);
}

RecorderStepModel::Snapshot RecorderStepModel::snapshot() const
{
    Snapshot s;
    s.acknowledged = approvalAcknowledged();
    if (!m_recorder)
        return s;
    s.loginState = m_recorder->loginState();
    s.status = m_recorder->status();
    s.isRunning = m_recorder->isRunning();
    s.runningOtherCopy = m_recorder->runningOtherCopy();
    s.runningURL = m_recorder->runningURL();
    s.busy = m_recorder->busy();
    s.error = m_recorder->error();
    s.errorDetails = m_recorder->errorDetails();
    s.startsFromAutostart = m_recorder->startsFromAutostart();
    s.presence = m_recorder->presence();
    s.needsAttention = m_recorder->needsAttention();
    s.pausedForRoom = m_recorder->pausedForRoom();
    s.trayShows = m_recorder->trayShows();
    return s;
}

bool RecorderStepModel::ready(const Snapshot &s)
{
    const bool registered = s.loginState == Recorder::LoginState::enabled ||
                            (s.loginState == Recorder::LoginState::requiresApproval && s.acknowledged);
    return registered && s.isRunning;
}

bool RecorderStepModel::inWindow(const Snapshot &s)
{
    if (!s.presence.isEmpty())
        return s.presence == QStringLiteral("window");
    return !s.trayShows;
}

QString RecorderStepModel::introduction(const Snapshot &s)
{
    // Where the recorder is or will be: without a tray it is in a window.
    if (inWindow(s))
        return QStringLiteral("The recorder starts by itself with every call, in any app: Zoom, Meet, Teams, Slack "
                              "and more. Your desktop shows no tray icons, so it lives in its own Kestova Recorder "
                              "window.");
    return QStringLiteral("The recorder lives in your system tray and starts by itself with every call, in any app: "
                          "Zoom, Meet, Teams, Slack and more.");
}

QString RecorderStepModel::devicesNote(const Snapshot &s)
{
    const QString lead = QStringLiteral("The recorder uses the camera and microphone your desktop offers. If one is "
                                        "missing or blocked, ");
    if (inWindow(s))
        return lead + QStringLiteral("Permissions and Setup in the Menu of its window says what to fix.");
    return lead + QStringLiteral("its tray menu's checklist says what to fix.");
}

QString RecorderStepModel::buttonText(const Snapshot &s)
{
    if (s.status == Recorder::Status::running)
        return QStringLiteral("Repair recorder");
    // Installed and set to start, only not running now.
    if (s.status == Recorder::Status::off && s.loginState == Recorder::LoginState::enabled)
        return QStringLiteral("Start recorder");
    return QStringLiteral("Install recorder");
}

QString RecorderStepModel::loginRow() const
{
    switch (snapshot().loginState) {
    case Recorder::LoginState::enabled:
        return QStringLiteral("enabled");
    case Recorder::LoginState::requiresApproval:
        return QStringLiteral("approval");
    default:
        return QStringLiteral("notRegistered");
    }
}

QString RecorderStepModel::loginText(const Snapshot &s)
{
    switch (s.loginState) {
    case Recorder::LoginState::enabled:
        // Without a user service manager nothing restarts it after a crash.
        return s.startsFromAutostart ? QStringLiteral("Starts at login, from your desktop's autostart")
                                     : QStringLiteral("Starts at every login and restarts by itself if it crashes");
    case Recorder::LoginState::requiresApproval:
        return Recorder::approvalText();
    default:
        return QStringLiteral("Not set to start at login yet");
    }
}

QString RecorderStepModel::runningText(const Snapshot &s)
{
    if (!s.isRunning)
        return QStringLiteral("Not running");
    if (s.pausedForRoom)
        return QStringLiteral("Running, but the call is paused: the disk is full. Recording goes on once there is "
                              "room.");
    if (s.runningOtherCopy)
        return QStringLiteral("Recorder already running");
    // What the chip says too: running is not all well.
    if (s.needsAttention)
        return QStringLiteral("Running, but its camera or microphone needs attention: see Permissions and Setup ") +
               (inWindow(s) ? QStringLiteral("in the Menu of its Kestova Recorder window.")
                            : QStringLiteral("in its tray menu."));
    // Where the recorder says it is: it chose between its tray icon and its
    // own window when it started.
    if (s.presence == QStringLiteral("tray"))
        return QStringLiteral("Running — look for its icon in your system tray");
    if (s.presence == QStringLiteral("window"))
        return QStringLiteral("Running — your desktop shows no tray icons, so it is in its own Kestova Recorder "
                              "window");
    return QStringLiteral("Running");
}

QString RecorderStepModel::runningNote(const Snapshot &s)
{
    if (!s.isRunning || !s.runningOtherCopy)
        return {};
    return QStringLiteral("Running from ") + s.runningURL +
           QStringLiteral(". Kestova Content System won't start a second copy; its own recorder takes over at your "
                          "next login.");
}

QString RecorderStepModel::chipText(const Snapshot &s)
{
    if (s.status != Recorder::Status::running)
        return QStringLiteral("RECORDER OFF");
    return s.pausedForRoom ? QStringLiteral("RECORDER PAUSED") : QStringLiteral("RECORDER ON");
}

QString RecorderStepModel::chipNote(const Snapshot &s)
{
    switch (s.status) {
    case Recorder::Status::running:
        // What stops the recording now comes first.
        if (s.pausedForRoom)
            return QStringLiteral("The disk is full: the call is paused and goes on being recorded once there is "
                                  "room. Free some space.");
        if (s.needsAttention)
            return inWindow(s)
                       ? QStringLiteral("It needs attention: see Permissions and Setup in the Menu of its Kestova "
                                        "Recorder window.")
                       : QStringLiteral("It needs attention: see Permissions and Setup in its tray menu.");
        return s.startsFromAutostart && s.loginState == Recorder::LoginState::enabled
                   ? QStringLiteral("Starts at login, from your desktop's autostart.")
                   : QString();
    case Recorder::Status::off:
        return QStringLiteral("Calls won't be recorded.");
    case Recorder::Status::needsApproval:
        return Recorder::approvalText();
    default:
        return {};
    }
}

QString RecorderStepModel::chipHelp(const Snapshot &s)
{
    switch (s.status) {
    case Recorder::Status::running:
        return s.runningURL;
    case Recorder::Status::notEmbedded:
        return QStringLiteral("This build doesn't include the recorder");
    default:
        return {};
    }
}

QString RecorderStepModel::chipAction(const Snapshot &s)
{
    switch (s.status) {
    case Recorder::Status::off:
        return QStringLiteral("start");
    case Recorder::Status::needsApproval:
        return QStringLiteral("copy");
    default:
        return {};
    }
}

QString RecorderStepModel::chipError(const Snapshot &s)
{
    return s.status == Recorder::Status::running ? QString() : s.error;
}

void RecorderStepModel::setApprovalAcknowledged(bool acknowledged)
{
    if (acknowledged == approvalAcknowledged())
        return;
    const std::optional<UserDefaults::Failure> failure = m_defaults.setValue(acknowledgedKey(), acknowledged);
    m_saveProblem = SaveProblem::of(failure);
    Q_EMIT changed();
}

void RecorderStepModel::appear()
{
    if (m_recorder)
        m_recorder->startMonitoring();
}

void RecorderStepModel::fix()
{
    if (m_recorder)
        m_recorder->fix();
}

void RecorderStepModel::copyCommand() const
{
    QGuiApplication::clipboard()->setText(Recorder::unmaskCommand());
}
