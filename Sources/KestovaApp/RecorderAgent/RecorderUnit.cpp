#include "RecorderAgent/RecorderUnit.h"

#include "RecorderAgent/RecorderEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace RecorderUnit {

QString name()
{
    return RecorderEnvironment::recorderId + QStringLiteral(".service");
}

Settings parse(const QString &text)
{
    Settings settings;
    QString section;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) {
            settings[QStringLiteral("?")].append(line); // kept so that a stray line makes the file differ
            continue;
        }
        settings[section + u'.' + line.left(equals).trimmed()].append(line.mid(equals + 1).trimmed());
    }
    return settings;
}

QString quoted(const QString &word)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : word) {
        if (c == u'\\' || c == u'"')
            result += u'\\' + QString(c);
        else if (c == u'%')
            result += QStringLiteral("%%");
        else if (c == u'$')
            result += QStringLiteral("$$");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result + u'"';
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
        .arg(quoted(executable));
}

Settings contents(const QString &executable)
{
    return parse(text(executable));
}

bool writeIfNeeded(const QString &path, const QString &executable)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && parse(QString::fromUtf8(existing.readAll())) == contents(executable))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(text(executable).toUtf8()) < 0 ||
        !file.commit()) {
        qCWarning(lcRecorderControl).noquote()
            << QStringLiteral("Recorder: couldn't write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace RecorderUnit
