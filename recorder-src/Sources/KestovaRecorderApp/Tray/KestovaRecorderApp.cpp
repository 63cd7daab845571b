#include "Tray/KestovaRecorderApp.h"

#include "Capture/LibavLog.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Tray/AppDelegate.h"
#include "Tray/MenuBarLabel.h"
#include "Tray/MenuBuilder.h"
#include "Tray/PresenceService.h"
#include "Tray/RecorderWindow.h"
#include "UserDefaults.h"

#include "Platform/UserNotifications.h"

#include <QApplication>
#include <QDBusConnection>
#include <QStandardPaths>

KestovaRecorderApp::KestovaRecorderApp(std::unique_ptr<AppDelegate> delegate, bool trayAvailable, QObject *parent)
    : QObject(parent), m_delegate(std::move(delegate))
{
    AppModel &model = m_delegate->model();
    m_content = std::make_unique<MenuContent>(model, model.settings(), model.devices(), model.permissions(),
                                              model.launchAtLogin(), m_delegate->clock());
    m_label = new MenuBarLabel(&m_tray, nullptr, this);
    m_tray.setContextMenu(&m_menu);

    // Rebuilding inside an action's own signal would pull the action out
    // from under it, so changes are shown on the next turn of the loop.
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &KestovaRecorderApp::refresh);
    connect(m_content.get(), &MenuContent::changed, &m_refreshSoon, qOverload<>(&QTimer::start));
    connect(&m_menu, &QMenu::aboutToShow, this, &KestovaRecorderApp::refresh);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate->applicationWillTerminate(); });
    qApp->installEventFilter(this);

    if (!trayAvailable) {
        m_delegate->firstRunWindow().setTrayAvailable(false);
        m_window = std::make_unique<RecorderWindow>(*m_content, m_menu);
    }
    m_presence = std::make_unique<PresenceService>(QDBusConnection::sessionBus(), trayAvailable);
    m_presence->setWriting([&model] {
        const AppModel::Writing writing = model.writing();
        return PresenceService::WritingNow{writing.baseNames, writing.pausedAfter.value_or(QString())};
    });

    refresh();
    m_tray.show();
    if (m_window) {
        m_window->show();
        model.notifier().post(QStringLiteral("Kestova Recorder"), RecorderWindow::noTrayNotification());
    }
}

KestovaRecorderApp::~KestovaRecorderApp() = default;

bool KestovaRecorderApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        m_delegate->requestQuit(QStringLiteral("Quit"));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KestovaRecorderApp::refresh()
{
    m_refreshSoon.stop();
    const MenuInputs inputs = m_content->inputs();
    m_label->setState(inputs.iconState());
    m_presence->setNeedsAttention(inputs.setupProblem);
    if (m_window)
        m_window->refresh(inputs);
    MenuBuilder::fill(m_menu, MenuContent::items(inputs),
                      [this](const MenuAction &action, bool checked) { m_content->perform(action, checked); });
}

bool KestovaRecorderApp::hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    // A platform that needs no display server (offscreen, vnc, …) chosen by
    // name; "xcb" and "wayland" need the variables above.
    const QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts);
    for (const QString &platform : platforms)
        if (!platform.startsWith(u"xcb") && !platform.startsWith(u"wayland"))
            return true;
    return false;
}

const char *KestovaRecorderApp::noDisplayMessage()
{
    return "Kestova Recorder needs a graphical desktop session (DISPLAY or WAYLAND_DISPLAY is not set); start it "
           "from your desktop or its login autostart.\n";
}

int KestovaRecorderApp::run(QApplication &application)
{
    SingleInstance instance(QDBusConnection::sessionBus(),
                            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (AppDelegate::anotherInstanceRuns(instance)) {
        DiagnosticLog::shared().log(QStringLiteral("recorder not started: another recorder is running"));
        return 0;
    }
    // From here a signal waits in the pipe until the loop runs.
    TerminationSignals terminationSignals;

    DiagnosticLog &log = DiagnosticLog::shared();
    LibavLog::install(log);
    log.log(QStringLiteral("recorder launched: version ") + QCoreApplication::applicationVersion() +
            QStringLiteral(" pid ") + QString::number(QCoreApplication::applicationPid()));

    KestovaRecorderApp recorder(std::make_unique<AppDelegate>());
    AppDelegate &delegate = recorder.delegate();
    QObject::connect(&terminationSignals, &TerminationSignals::received, &recorder,
                     [&delegate, &log](int signalNumber) {
                         const QString name = TerminationSignals::name(signalNumber);
                         if (!delegate.isQuitting()) {
                             delegate.requestQuit(name);
                             return;
                         }
                         // Asked twice: the user wants out now. The recording is repaired at
                         // the next start.
                         log.log(QStringLiteral("quit forced: ") + name + QStringLiteral(" while finishing"));
                         QCoreApplication::exit(128 + signalNumber);
                     });
    delegate.applicationDidFinishLaunching();
    const int status = application.exec();
    // Choices kept for the session over a preferences folder that could not
    // be written go into it now where it can be (given back meanwhile).
    UserDefaults::writeAllKept();
    return status;
}
