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

    // The unit is active or on its way there: what counts as "loaded" for
    // the recorder control (enabled units that run, or restart after a crash).
    bool isLoaded(const QString &unit) const;
    // The process id of the unit's main process, when it has one.
    std::optional<qint64> mainPid(const QString &unit) const;

private:
    struct Shown
    {
        QString activeState;
        qint64 mainPid = 0;
    };
    std::optional<Shown> show(const QString &unit) const;

    QString m_path;
};
