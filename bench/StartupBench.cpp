// Time from exec to the first frame on screen: the content application's
// main window over a recordings folder, started the way the program starts
// its shell, or an empty Qt Quick window for comparison. Prints
// "frame <CLOCK_REALTIME ns>" when the first frame that shows the recordings
// (for the empty window: its first frame) is swapped, and exits.
//
//   StartupBench main|empty
//   StartupBench prepare   (marks the wizard finished in the home's defaults)
#include "App/AppContext.h"
#include "App/AppShell.h"
#include "App/Entry.h"
#include "App/MainWindows.h"
#include "Library/RecordingStore.h"
#include "State/WorkspaceSetupRunner.h"

#include "UserDefaults.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

// Prints the moment the first frame that shows what `ready` waits for is
// swapped, and ends the program. The moment is taken on the render thread at
// the swap itself: the main thread may be busy then, and its delay is not
// part of the frame. A frame counts when its scene was synchronised after
// `ready` became true (the main thread is blocked during that step).
void reportFrame(QQuickWindow *window, const std::shared_ptr<std::atomic<bool>> &ready)
{
    auto synced = std::make_shared<std::atomic<bool>>(false);
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [ready, synced] { *synced = ready->load(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [synced, reported] {
            if (!synced->load() || reported->exchange(true))
                return;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                      Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace

int main(int argc, char **argv)
{
    Entry::chooseQtSettings(); // as the program's own entry does
    QGuiApplication application(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "prepare") == 0) {
        UserDefaults::standard(QStringLiteral("com.veltrano.kestovacontent"))
            .setValue(QStringLiteral("onboarding.v1"),
                      QJsonObject{{QStringLiteral("current"), QStringLiteral("complete")},
                                  {QStringLiteral("completed"), QJsonArray()},
                                  {QStringLiteral("complete"), true}});
        return 0;
    }
    const bool empty = argc > 1 && qstrcmp(argv[1], "empty") == 0;
    if (empty) {
        QQmlApplicationEngine engine;
        engine.loadData(R"(
import QtQuick
Window {
    width: 1440; height: 900; visible: true
    Rectangle { anchors.fill: parent; color: "#0c0b0a" }
})");
        reportFrame(qobject_cast<QQuickWindow *>(engine.rootObjects().value(0)),
                    std::make_shared<std::atomic<bool>>(true));
        return application.exec();
    }
    // As the shell: fonts, the composition root, the window shown.
    QGuiApplication::setApplicationName(QStringLiteral("kestova"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppShell::registerFonts(QStringLiteral(KESTOVA_PROGRAM_DIR));
    AppContext context(false, QStringLiteral("0.0.0"), QCoreApplication::applicationDirPath(),
                       WorkspaceSetupRunner::shared());
    context.launch().launchFinished();
    // After the context, so that the views go first, as in the program.
    QQmlApplicationEngine engine;
    AppShell::loadMainWindow(engine, context);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    // The frame that counts shows the recordings, not the window before
    // the folder's first scan has listed them.
    auto listed = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(&context.store(), &RecordingStore::recordingsChanged, window,
                     [listed, &context] { *listed = !context.store().recordings().isEmpty(); });
    reportFrame(window, listed);
    MainWindows::reopen();
    return application.exec();
}
