#include "RecorderError.h"

#include <utility>

RecorderError::RecorderError(Kind kind, QString text, int seconds)
    : m_kind(kind), m_text(std::move(text)), m_seconds(seconds)
{
}

RecorderError RecorderError::sessionRuntimeFailure(const QString &text)
{
    return {Kind::sessionRuntimeFailure, text, 0};
}

RecorderError RecorderError::remuxFailed(const QString &text)
{
    return {Kind::remuxFailed, text, 0};
}

RecorderError RecorderError::recordingStoppedUnexpectedly(const QString &text)
{
    return {Kind::recordingStoppedUnexpectedly, text, 0};
}

RecorderError RecorderError::stalled(int seconds)
{
    return {Kind::stalled, QString(), seconds};
}

RecorderError RecorderError::alreadyRecording()
{
    return {Kind::alreadyRecording, QString(), 0};
}

RecorderError RecorderError::notRecording()
{
    return {Kind::notRecording, QString(), 0};
}

RecorderError RecorderError::noInputsAvailable()
{
    return {Kind::noInputsAvailable, QString(), 0};
}

RecorderError RecorderError::cannotAddVideoInput()
{
    return {Kind::cannotAddVideoInput, QString(), 0};
}

RecorderError RecorderError::cannotAddAudioInput()
{
    return {Kind::cannotAddAudioInput, QString(), 0};
}

RecorderError RecorderError::cannotAddOutput()
{
    return {Kind::cannotAddOutput, QString(), 0};
}

RecorderError RecorderError::noFramesReceived()
{
    return {Kind::noFramesReceived, QString(), 0};
}

RecorderError RecorderError::noSoundReceived()
{
    return {Kind::noSoundReceived, QString(), 0};
}

QString RecorderError::userMessage() const
{
    switch (m_kind) {
    case Kind::sessionRuntimeFailure:
        return QStringLiteral("Capture stopped: ") + m_text;
    case Kind::remuxFailed:
        return QStringLiteral("Converting to MP4 failed: ") + m_text;
    case Kind::recordingStoppedUnexpectedly:
        return QStringLiteral("Recording stopped on its own (") + m_text + QStringLiteral(").");
    case Kind::stalled:
        return QStringLiteral("Nothing was written for %1 s.").arg(m_seconds);
    case Kind::alreadyRecording:
        return QStringLiteral("Already recording.");
    case Kind::notRecording:
        return QStringLiteral("Not recording.");
    case Kind::noInputsAvailable:
        return QStringLiteral("No camera or microphone could be opened.");
    case Kind::cannotAddVideoInput:
        return QStringLiteral("The camera could not be opened.");
    case Kind::cannotAddAudioInput:
        return QStringLiteral("The microphone could not be opened.");
    case Kind::cannotAddOutput:
        return QStringLiteral("The capture session could not write a file.");
    case Kind::noFramesReceived:
        return QStringLiteral("The camera delivered no frames.");
    case Kind::noSoundReceived:
        return QStringLiteral("The microphone delivered no sound.");
    }
    return {};
}
