#pragma once

#include "State/CommandRunner.h"

#include <QString>
#include <QStringList>

#include <optional>

// `systemctl --user` for the units of the user's session. The tool's path is
// a setting so that tests can put a stand-in in its place.
class UserSystemctl
{
public:
    explicit UserSystemctl(QString path) : m_path(std::move(path)) {}

    // "--user" followed by `arguments`.
    CommandRunner::Result call(const QStringList &arguments,
                               CommandRunner::ErrorOutput errorOutput = CommandRunner::ErrorOutput::Discarded) const;

    // What `systemctl show` tells of a unit. "Loaded" is registered to run
    // with the session (the unit file is there and enabled), whether or not
    // its process runs now: a recorder the user quit stays loaded, and is
    // not started again behind the user's back. "Running" is its process
    // being up or on its way up or down.
    struct UnitState
    {
        bool loaded = false;
        bool running = false;
        qint64 mainPid = 0; // 0 when none
    };
    // Nothing when systemctl could not be asked.
    std::optional<UnitState> state(const QString &unit) const;

    // Nothing when the user's service manager answers; otherwise why it
    // can't be reached (systemctl's first line of standard error, e.g.
    // "Failed to connect to bus: No medium found"): a container, a chroot,
    // a login without a user manager, a system without systemd. The manager
    // is asked about itself, so a unit that fails never reads as this.
    std::optional<QString> managerProblem() const;

    bool isLoaded(const QString &unit) const;
    bool isRunning(const QString &unit) const;
    // The process id of the unit's main process, when it has one.
    std::optional<qint64> mainPid(const QString &unit) const;

private:
    QString m_path;
};
