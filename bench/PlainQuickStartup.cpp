// The start-up benchmark's baseline: a program that links only Qt Quick and
// shows a window as large as the main window, filled with its colour.
// Prints "frame <CLOCK_REALTIME ns>" at the swap of its first frame and
// ends. Nothing of the content application is loaded, so a start-up cost of
// ours can't hide in both sides.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1440; height: 900; visible: true
    Rectangle { anchors.fill: parent; color: "#0c0b0a" }
})");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    std::atomic<bool> reported = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&reported] {
            if (reported.exchange(true))
                return;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    return application.exec();
}
