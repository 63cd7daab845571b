#include "Capture/StandInDevices.h"

#include <QtCore/QFile>

namespace StandInDevices {

namespace {

const QString feedCameraId = QStringLiteral("standin:camera-feed");
const QString cameraId = QStringLiteral("standin:camera");
const QString frozenCameraId = QStringLiteral("standin:camera-frozen");
const QString blankCameraId = QStringLiteral("standin:camera-no-picture");
const QString laggingCameraId = QStringLiteral("standin:camera-falls-behind");
const QString microphoneId = QStringLiteral("standin:microphone");
const QString silentMicrophoneId = QStringLiteral("standin:microphone-silent");
const QString deadMicrophoneId = QStringLiteral("standin:microphone-no-sound");

const QByteArray pictureGraph = "testsrc2=size=1920x1080:rate=30,format=yuv420p";

QString feedPath()
{
    return qEnvironmentVariable("KESTOVA_STANDIN_CAMERA_FEED");
}

} // namespace

bool enabled()
{
    return qEnvironmentVariable("KESTOVA_STANDIN_DEVICES") == u"1";
}

QList<CaptureDeviceInfo> cameras()
{
    QList<CaptureDeviceInfo> generated{
        {.uniqueID = cameraId, .localizedName = QStringLiteral("Stand-in Camera"), .isBuiltIn = true},
        {.uniqueID = frozenCameraId, .localizedName = QStringLiteral("Stand-in Camera (freezes)"), .isBuiltIn = false},
        {.uniqueID = blankCameraId,
         .localizedName = QStringLiteral("Stand-in Camera (no picture)"),
         .isBuiltIn = false},
        {.uniqueID = laggingCameraId,
         .localizedName = QStringLiteral("Stand-in Camera (falls behind)"),
         .isBuiltIn = false},
    };
    if (!feedPath().isEmpty())
        generated.prepend({.uniqueID = feedCameraId,
                           .localizedName = QStringLiteral("Stand-in Camera (recorded feed)"),
                           .isBuiltIn = false});
    return generated;
}

QList<CaptureDeviceInfo> microphones()
{
    return {
        {.uniqueID = microphoneId, .localizedName = QStringLiteral("Stand-in Microphone"), .isBuiltIn = true},
        {.uniqueID = silentMicrophoneId,
         .localizedName = QStringLiteral("Stand-in Microphone (silent)"),
         .isBuiltIn = false},
        {.uniqueID = deadMicrophoneId,
         .localizedName = QStringLiteral("Stand-in Microphone (no sound)"),
         .isBuiltIn = false},
    };
}

std::optional<Source> source(const QString &uniqueID)
{
    if (uniqueID == feedCameraId && !feedPath().isEmpty())
        return Source{
            .url = QFile::encodeName(feedPath()), .formatName = {}, .freezesAfterSeconds = std::nullopt, .loops = true};
    if (uniqueID == cameraId)
        return Source{.url = pictureGraph, .formatName = "lavfi", .freezesAfterSeconds = std::nullopt};
    if (uniqueID == frozenCameraId)
        return Source{.url = pictureGraph, .formatName = "lavfi", .freezesAfterSeconds = 2.0};
    if (uniqueID == blankCameraId)
        return Source{.url = pictureGraph, .formatName = "lavfi", .freezesAfterSeconds = 0.0};
    if (uniqueID == laggingCameraId)
        return Source{.url = pictureGraph,
                      .formatName = "lavfi",
                      .freezesAfterSeconds = std::nullopt,
                      .loops = false,
                      .pace = 0.1};
    if (uniqueID == microphoneId)
        return Source{
            .url = "sine=frequency=440:sample_rate=48000", .formatName = "lavfi", .freezesAfterSeconds = std::nullopt};
    if (uniqueID == deadMicrophoneId)
        return Source{.url = "sine=frequency=440:sample_rate=48000", .formatName = "lavfi", .freezesAfterSeconds = 0.0};
    if (uniqueID == silentMicrophoneId)
        return Source{.url = "anullsrc=channel_layout=mono:sample_rate=48000",
                      .formatName = "lavfi",
                      .freezesAfterSeconds = std::nullopt};
    return std::nullopt;
}

} // namespace StandInDevices
