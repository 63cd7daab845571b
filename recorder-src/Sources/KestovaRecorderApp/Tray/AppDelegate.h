#pragma once

#include "Model/AppModel.h"
#include "Tray/FirstRunWindow.h"

#include <QObject>

#include <memory>

class DateProvider;
class SingleInstance;

// The recorder's application delegate: owns the process's one model and
// first-run window, and runs the start-up and the shutdown around them.
// Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The process's model: the default recordings folder, the settings over
    // the recorder's user defaults, the system clock and the live services.
    AppDelegate();
    // A model the caller built, with the clock it reads.
    AppDelegate(std::unique_ptr<AppModel> model, std::shared_ptr<const DateProvider> clock);
    ~AppDelegate() override;

    AppModel &model() const { return *m_model; }
    const std::shared_ptr<const DateProvider> &clock() const { return m_clock; }
    FirstRunWindow &firstRunWindow() { return m_firstRunWindow; }

    // Before anything is built: claims the recorder's id in `instance` and
    // says whether another recorder (this one's id or the earlier
    // recorder's) already runs, in which case the process should end with
    // status 0 at once.
    static bool anotherInstanceRuns(SingleInstance &instance);

    // Shows the first-run window once per user (the flag is stored before
    // the window opens), then starts polling, listens for notification
    // answers, repairs the recordings an earlier run left unfinished and
    // then checks camera and microphone access, each step after the one
    // before has finished. Call once.
    void applicationDidFinishLaunching();
    // Ends the program as a user expects (the tray's Quit, logout, a
    // termination signal): the recording in progress is stopped and kept,
    // the repair at launch is let finish, then the event loop ends with
    // status 0. `reason` goes to the diagnostic log. A second request
    // changes nothing.
    void requestQuit(const QString &reason);
    bool isQuitting() const { return m_quitting; }
    // Stops polling; logs the end of the program.
    void applicationWillTerminate();

private:
    explicit AppDelegate(const std::shared_ptr<const DateProvider> &clock);
    void exitWhenFinished();

    std::shared_ptr<const DateProvider> m_clock;
    std::unique_ptr<AppModel> m_model;
    FirstRunWindow m_firstRunWindow;
    bool m_quitting = false;
    bool m_recordingFinished = false;
    bool m_repairRunning = false;
};
