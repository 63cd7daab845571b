#pragma once

#include "Descriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The last step of a self-update, run by kestova-update-helper after the
// program has asked to quit: wait for the program's process to end, swap the
// staged folder with the program folder in one atomic exchange, check the
// swapped-in folder again against the pinned key, put the old folder back by
// exchanging again when that fails, clean up and reopen the program. The
// old folder waits as "<folder>.old-<helper pid>" until the new one passed,
// so that an interruption at any point leaves a whole program in place.
// Every step is appended to the update log.
class InstallHelper
{
public:
    static constexpr std::chrono::seconds defaultWait{120};

    struct Options
    {
        qint64 pid = 0; // the program that is quitting
        QString folder; // the program folder to replace
        QString staged; // the checked new program folder
        QString log;    // the update log, appended to
        QByteArray key; // the key the new folder must be signed with
        std::chrono::milliseconds wait = defaultWait;
    };

    // The command line after the program's name: PID FOLDER STAGED LOG
    // KEY(base64) [WAIT_SECONDS].
    static std::optional<Options> parse(const QStringList &arguments);
    static QStringList arguments(const Options &options);

    explicit InstallHelper(Options options);

    // 0 once the new program is in and reopened, 1 otherwise.
    int run();

private:
    bool waitForExit();
    // A line of the update log.
    void log(const QString &line);
    void relaunch();
    // Removes a folder; what stays is logged.
    void remove(const QString &path);
    int restore(const QString &backup, const QString &reason);
    void cleanUp(const QString &backup);

    Options m_options;
    int m_log = -1;
    // ".kv-update", locked while the helper works there, so that a
    // starting program leaves what it finds there alone.
    std::optional<KVSupport::Descriptor> m_updatesLock;
};
