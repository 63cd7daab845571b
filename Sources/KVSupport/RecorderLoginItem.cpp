#include "RecorderLoginItem.h"

#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace KVSupport::RecorderLoginItem {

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

QString entryPath(const QString &configHome)
{
    return configHome + QStringLiteral("/autostart/com.veltrano.kestovarecorder.desktop");
}

QByteArray entryText(const QString &executablePath)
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

bool isSwitchedOn(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "Hidden=true" || trimmed == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

std::optional<QString> write(const QString &configHome, const QString &executablePath)
{
    const QString path = entryPath(configHome);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const std::optional<SaveFile::Failure> failure = SaveFile::write(path, entryText(executablePath)))
        return failure->message;
    return std::nullopt;
}

std::optional<QString> remove(const QString &configHome)
{
    if (::unlink(QFile::encodeName(entryPath(configHome)).constData()) != 0 && errno != ENOENT)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

} // namespace KVSupport::RecorderLoginItem
