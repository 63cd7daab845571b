#pragma once

#include "RecorderAgent/Recorder.h"
#include "UserDefaults.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What the recorder step and the sidebar's recorder chip show of the
// recorder's controller, and their actions. Both start the controller's
// one 2-second refresh when they come on screen. The step's "I've turned it
// on" is kept under "onboarding.recorderApprovalAcknowledged", shared by
// the wizard and the settings window. Main thread.
class RecorderStepModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by App.newRecorderStep()")
    // The step.
    // Where the recorder lives and what it does: the header's first sentence.
    Q_PROPERTY(QString introduction READ introduction NOTIFY changed)
    // Where its checklist of what a missing camera or microphone needs is.
    Q_PROPERTY(QString devicesNote READ devicesNote NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "enabled", "approval" or "notRegistered".
    Q_PROPERTY(QString loginRow READ loginRow NOTIFY changed)
    Q_PROPERTY(QString loginText READ loginText NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // It runs, but a camera or microphone needs the user: a warning, not a tick.
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY changed)
    Q_PROPERTY(QString runningText READ runningText NOTIFY changed)
    Q_PROPERTY(QString runningNote READ runningNote NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // What the failing tool said, under the error.
    Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY changed)
    Q_PROPERTY(bool approvalAcknowledged READ approvalAcknowledged WRITE setApprovalAcknowledged NOTIFY changed)
    // Why the last "I've turned it on" given here wasn't saved; empty once one is.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // The chip.
    Q_PROPERTY(bool chipOn READ chipOn NOTIFY changed)
    // It runs, but its set-up needs the user, or it has paused a call
    // because the disk is full.
    Q_PROPERTY(bool chipAttention READ chipAttention NOTIFY changed)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString chipNote READ chipNote NOTIFY changed)
    Q_PROPERTY(QString chipHelp READ chipHelp NOTIFY changed)
    // "start", "copy" or "".
    Q_PROPERTY(QString chipAction READ chipAction NOTIFY changed)
    Q_PROPERTY(QString chipError READ chipError NOTIFY changed)

public:
    static QString acknowledgedKey() { return QStringLiteral("onboarding.recorderApprovalAcknowledged"); }

    // What the views read of the controller.
    struct Snapshot
    {
        Recorder::LoginState loginState = Recorder::LoginState::notRegistered;
        Recorder::Status status = Recorder::Status::off;
        bool isRunning = false;
        bool runningOtherCopy = false;
        QString runningURL{};
        bool busy = false;
        QString error{};
        QString errorDetails{};
        bool acknowledged = false;
        bool startsFromAutostart = false;
        QString presence{}; // what the recorder says: "tray", "window" or nothing
        bool needsAttention = false;
        bool pausedForRoom = false; // it has paused a call because the disk is full
        bool trayShows = true;      // the desktop shows tray icons
    };

    RecorderStepModel(Recorder *recorder, UserDefaults defaults, QObject *parent = nullptr);

    // The views' rules over a snapshot.
    static bool ready(const Snapshot &s);
    // The recorder is, or would be, in its own window: it says so, or it
    // doesn't say and the desktop shows no tray.
    static bool inWindow(const Snapshot &s);
    static QString introduction(const Snapshot &s);
    static QString devicesNote(const Snapshot &s);
    static QString buttonText(const Snapshot &s);
    static QString loginText(const Snapshot &s);
    static QString runningText(const Snapshot &s);
    static QString runningNote(const Snapshot &s);
    static QString chipText(const Snapshot &s);
    static QString chipNote(const Snapshot &s);
    static QString chipHelp(const Snapshot &s);
    static QString chipAction(const Snapshot &s);
    static QString chipError(const Snapshot &s);

    QString introduction() const { return introduction(snapshot()); }
    QString devicesNote() const { return devicesNote(snapshot()); }
    QString buttonText() const { return buttonText(snapshot()); }
    bool busy() const { return snapshot().busy; }
    QString loginRow() const;
    QString loginText() const { return loginText(snapshot()); }
    bool running() const { return snapshot().isRunning; }
    bool needsAttention() const { return snapshot().isRunning && snapshot().needsAttention; }
    QString runningText() const { return runningText(snapshot()); }
    QString runningNote() const { return runningNote(snapshot()); }
    QString error() const { return snapshot().error; }
    QString errorDetails() const { return snapshot().errorDetails; }
    bool approvalAcknowledged() const { return m_defaults.isTrue(acknowledgedKey()); }
    // One that can't be saved leaves the stored answer (the box goes back),
    // unless it is kept for the session in a folder that can't be written.
    void setApprovalAcknowledged(bool acknowledged);
    QString saveProblem() const { return m_saveProblem; }
    bool ready() const { return ready(snapshot()); }
    bool chipOn() const { return snapshot().status == Recorder::Status::running; }
    bool chipAttention() const { return chipOn() && (snapshot().needsAttention || snapshot().pausedForRoom); }
    QString chipText() const { return chipText(snapshot()); }
    QString chipNote() const { return chipNote(snapshot()); }
    QString chipHelp() const { return chipHelp(snapshot()); }
    QString chipAction() const { return chipAction(snapshot()); }
    QString chipError() const { return chipError(snapshot()); }

    // Came on screen: refresh now and every 2 seconds from then on (one
    // timer however many views appear).
    Q_INVOKABLE void appear();
    // "Install recorder", "Start recorder", "Repair recorder", "Start recorder now".
    Q_INVOKABLE void fix();
    // "Copy command": the line that lifts the switch-off, to the clipboard.
    Q_INVOKABLE void copyCommand() const;

Q_SIGNALS:
    void changed();

private:
    Snapshot snapshot() const;

    QPointer<Recorder> m_recorder;
    UserDefaults m_defaults;
    QString m_saveProblem;
};
