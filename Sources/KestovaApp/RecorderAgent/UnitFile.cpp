#include "RecorderAgent/UnitFile.h"

#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UnitFile {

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
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result + u'"';
}

bool isCurrent(const QString &path, const QString &text)
{
    QFile existing(path);
    return existing.open(QIODevice::ReadOnly) && parse(QString::fromUtf8(existing.readAll())) == parse(text);
}

std::optional<QString> write(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("couldn't create the folder of %1").arg(path);
    if (const auto failure = KVSupport::SaveFile::write(path, text.toUtf8()))
        return failure->message;
    return std::nullopt;
}

} // namespace UnitFile
