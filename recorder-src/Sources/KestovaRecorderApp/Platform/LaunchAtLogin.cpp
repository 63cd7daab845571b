#include "Platform/LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <unistd.h>
#include <utility>

namespace {

// A desktop-entry Exec argument: quoted when it holds a reserved
// character, with ", `, $ and \ escaped inside the quotes; "%" doubled as
// it introduces field codes. The string-value rule then doubles every "\".
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    QString escaped = argument;
    escaped.replace(u'%', QStringLiteral("%%"));
    bool needsQuotes = escaped.isEmpty();
    for (QChar c : escaped)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (needsQuotes) {
        QString quoted;
        for (QChar c : escaped) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted.append(u'\\');
            quoted.append(c);
        }
        escaped = u'"' + quoted + u'"';
    }
    return escaped.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

LaunchAtLogin::LaunchAtLogin(QString executablePath, QObject *parent)
    : QObject(parent), m_executablePath(std::move(executablePath))
{
    if (m_executablePath.isEmpty())
        m_executablePath = QCoreApplication::applicationFilePath();
    refresh();
}

QString LaunchAtLogin::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/com.veltrano.kestovarecorder.desktop");
}

QByteArray LaunchAtLogin::entryText(const QString &executablePath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Kestova Recorder\n"
                                        "Comment=Records your side of video calls\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executablePath));
    return text.toUtf8();
}

void LaunchAtLogin::refresh()
{
    bool enabled = false;
    QFile file(entryPath());
    if (file.open(QIODevice::ReadOnly)) {
        enabled = true;
        // Desktop environments switch an entry off in place.
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
                enabled = false;
        }
    }
    m_isEnabled = enabled;
    m_requiresApproval = false;
    Q_EMIT changed();
}

void LaunchAtLogin::set(bool enabled)
{
    std::optional<QString> failure;
    if (enabled) {
        // The autostart folder is the desktop's, shared with other programs:
        // an ordinary atomic write, leaving its permissions as they are.
        QDir().mkpath(QFileInfo(entryPath()).absolutePath());
        QSaveFile file(entryPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(entryText(m_executablePath)) < 0 || !file.commit())
            failure = file.errorString();
    } else if (::unlink(QFile::encodeName(entryPath()).constData()) != 0 && errno != ENOENT) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    m_lastError = failure;
    refresh();
}
