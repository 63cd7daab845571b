#include "RecorderAgent/RecorderUnit.h"

#include "RecorderAgent/RecorderEnvironment.h"

namespace RecorderUnit {

QString name()
{
    return RecorderEnvironment::recorderId + QStringLiteral(".service");
}

QString text(const QString &executable)
{
    // TimeoutStopSec: a stop (logout, "systemctl --user stop") during a call
    // makes the recorder keep the recording: the writer gets up to 15 s to
    // finish the file, then the .mov is remuxed into the .mp4, a stream copy
    // at disk speed that takes well under a minute even for a call of
    // several hours. 90 s leaves room for a slow disk without holding up a
    // logout for long; a recorder killed after that still leaves its .mov,
    // which the repair at its next start converts.
    return QStringLiteral("[Unit]\n"
                          "Description=Kestova Recorder\n"
                          "PartOf=graphical-session.target\n"
                          "After=graphical-session.target\n"
                          "\n"
                          "[Service]\n"
                          "ExecStart=%1\n"
                          "Restart=on-failure\n"
                          "RestartSec=10\n"
                          "TimeoutStopSec=90\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=graphical-session.target\n")
        .arg(UnitFile::quoted(executable));
}

Settings contents(const QString &executable)
{
    return UnitFile::parse(text(executable));
}

bool writeIfNeeded(const QString &path, const QString &executable)
{
    if (UnitFile::isCurrent(path, text(executable)))
        return false;
    if (const std::optional<QString> error = UnitFile::write(path, text(executable))) {
        qCWarning(lcRecorderControl).noquote() << QStringLiteral("Recorder: couldn't write %1: %2").arg(path, *error);
        return false;
    }
    return true;
}

} // namespace RecorderUnit
