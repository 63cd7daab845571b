#pragma once

#include <QtCore/QString>

// The one error value of the recorder's capture and conversion: a kind, the
// payload the kind carries (a text, or a number of seconds) and the sentence
// the user is shown.
class RecorderError
{
public:
    enum class Kind {
        sessionRuntimeFailure,
        remuxFailed,
        recordingStoppedUnexpectedly,
        stalled,
        alreadyRecording,
        notRecording,
        noInputsAvailable,
        cannotAddVideoInput,
        cannotAddAudioInput,
        cannotAddOutput,
        noFramesReceived,
        // The microphone delivered nothing (the camera may be fine).
        noSoundReceived,
    };

    static RecorderError sessionRuntimeFailure(const QString &text);
    static RecorderError remuxFailed(const QString &text);
    static RecorderError recordingStoppedUnexpectedly(const QString &text);
    static RecorderError stalled(int seconds);
    static RecorderError alreadyRecording();
    static RecorderError notRecording();
    static RecorderError noInputsAvailable();
    static RecorderError cannotAddVideoInput();
    static RecorderError cannotAddAudioInput();
    static RecorderError cannotAddOutput();
    static RecorderError noFramesReceived();
    static RecorderError noSoundReceived();

    Kind kind() const { return m_kind; }
    // The text of the three text-carrying kinds; empty for the others.
    const QString &text() const { return m_text; }
    // The seconds of `stalled`; 0 for the others.
    int seconds() const { return m_seconds; }

    QString userMessage() const;

    friend bool operator==(const RecorderError &, const RecorderError &) = default;

private:
    RecorderError(Kind kind, QString text, int seconds);

    Kind m_kind;
    QString m_text;
    int m_seconds;
};
