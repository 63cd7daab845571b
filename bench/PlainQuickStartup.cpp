// The start-up benchmark's baseline for the first frame: a program that
// links only Qt Quick and shows a window as large as the main window, filled
// with its colour. Prints "frame <CLOCK_REALTIME ns>" at the swap of its
// first frame and ends (FrameWatch.h). Nothing of the content application
// is loaded, so a start-up cost of ours can't hide in both sides.
#include "FrameWatch.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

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
    new FrameWatch(window, FrameWatch::Until::firstFrame, std::make_shared<std::atomic<bool>>(true));
    return application.exec();
}
