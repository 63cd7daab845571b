// The start-up benchmark's baseline for the settled window: a program that
// links only Qt Quick and Qt Multimedia and shows what the settled main
// window shows in its simplest form, in a window as large: a list of 20 rows
// and a paused player standing on a clip's first frame. Prints the first and
// the settled frame (FrameWatch.h) and ends. What the program's settled
// window costs beyond it is its own: the pane's types, objects and drawing.
//
//   PlainPlayerStartup <clip>
#include "FrameWatch.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: PlainPlayerStartup <clip>\n");
        return 2;
    }
    // The media backend the program chooses, so that both sides load it.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("clip"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))}});
    engine.loadData(R"(
import QtQuick
import QtMultimedia
Window {
    required property url clip
    width: 1440; height: 900; visible: true; color: "#0c0b0a"
    ListView {
        width: 400; height: parent.height
        model: 20
        delegate: Rectangle {
            required property int index
            width: 400; height: 44
            color: index === 0 ? "#26221e" : "#0c0b0a"
            Text {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                color: "#f2ece2"; font.pixelSize: 14
                text: "Call " + (index + 1) + " · 20 min"
            }
        }
    }
    VideoOutput { id: output; x: 424; y: 24; width: 992; height: 558 }
    // Paused once loaded: the backend draws nothing while stopped, and a
    // pause decodes the first frame and stands on it.
    MediaPlayer {
        source: clip
        videoOutput: output
        onMediaStatusChanged: if (mediaStatus === MediaPlayer.LoadedMedia) pause()
    }
})");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    new FrameWatch(window, FrameWatch::Until::settled, std::make_shared<std::atomic<bool>>(true));
    return application.exec();
}
