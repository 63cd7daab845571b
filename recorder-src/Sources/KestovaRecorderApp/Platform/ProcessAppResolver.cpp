#include "Platform/ProcessAppResolver.h"

#include "CallCatalog.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <utility>

namespace {

// Parent chains are short; the bound only protects against a loop in a
// process table that changes while it is read.
constexpr int maxAncestors = 64;

bool knownToCatalogue(const QString &id)
{
    return !id.isEmpty() && CallCatalog::family(id).has_value();
}

// systemd escapes unit-name characters as \xNN ("google\x2dchrome").
QString unescapeUnitName(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return QString::fromUtf8(out);
}

QString applicationIdFromUnit(QByteArray unit)
{
    if (!unit.startsWith("app-"))
        return {};
    if (unit.endsWith(".scope")) {
        unit.chop(6);
        const qsizetype dash = unit.lastIndexOf('-');
        if (dash <= 3)
            return {};
        unit.truncate(dash); // the launch's serial number
    } else if (unit.endsWith(".service")) {
        unit.chop(8);
        const qsizetype at = unit.indexOf('@');
        if (at >= 0)
            unit.truncate(at);
    } else {
        return {};
    }
    unit.remove(0, 4);
    if (unit.startsWith("flatpak-"))
        return QString::fromUtf8(unit.mid(8)); // Flatpak ids are not escaped
    // Inside an application id a "-" is escaped, so a remaining "-" ends the
    // optional launcher name ("gnome-", "kde-" ...).
    const qsizetype dash = unit.indexOf('-');
    if (dash >= 0)
        unit.remove(0, dash + 1);
    return unit.isEmpty() ? QString() : unescapeUnitName(unit);
}

} // namespace

ProcessAppResolver::ProcessAppResolver(QString procRoot) : m_procRoot(std::move(procRoot)) {}

std::optional<ProcessAppResolver::StatFields> ProcessAppResolver::parseStat(const QByteArray &stat)
{
    // The command name in parentheses may itself hold blanks and ")".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // fields[0] is field 3 (state), so field n is fields[n - 3].
    if (fields.size() < 20)
        return std::nullopt;
    bool parentOk = false;
    bool startOk = false;
    StatFields result{.parentPid = fields[1].toInt(&parentOk), .startTime = fields[19].toULongLong(&startOk)};
    if (!parentOk || !startOk)
        return std::nullopt;
    return result;
}

QString ProcessAppResolver::applicationIdFromCgroup(const QByteArray &cgroup)
{
    for (const QByteArray &line : cgroup.split('\n')) {
        const QList<QByteArray> parts = line.split('/');
        for (qsizetype i = parts.size() - 1; i > 0; --i) {
            const QString id = applicationIdFromUnit(parts[i].trimmed());
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

QString ProcessAppResolver::desktopIdFromEnvironment(const QByteArray &environ)
{
    static const QByteArray key = QByteArrayLiteral("GIO_LAUNCHED_DESKTOP_FILE=");
    for (const QByteArray &entry : environ.split('\0')) {
        if (!entry.startsWith(key))
            continue;
        QString name = QFileInfo(QString::fromUtf8(entry.mid(key.size()))).fileName();
        if (!name.endsWith(u".desktop"))
            return {};
        name.chop(8);
        return name;
    }
    return {};
}

QByteArray ProcessAppResolver::readProcFile(qint32 pid, const char *name) const
{
    QFile file(m_procRoot + u'/' + QString::number(pid) + u'/' + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<ProcessAppResolver::StatFields> ProcessAppResolver::stat(qint32 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    return parseStat(readProcFile(pid, "stat"));
}

QString ProcessAppResolver::ownApplicationId(qint32 pid) const
{
    if (pid <= 0)
        return {};
    QString id = applicationIdFromCgroup(readProcFile(pid, "cgroup"));
    if (id.isEmpty())
        id = desktopIdFromEnvironment(readProcFile(pid, "environ"));
    if (id.isEmpty()) {
        QString target = QFileInfo(m_procRoot + u'/' + QString::number(pid) + QStringLiteral("/exe")).symLinkTarget();
        if (target.endsWith(u" (deleted)"))
            target.chop(10);
        id = QFileInfo(target).fileName();
    }
    return id;
}

std::optional<QString> ProcessAppResolver::resolve(qint32 pid)
{
    const std::optional<StatFields> fields = stat(pid);
    if (const auto cached = m_cache.constFind(pid); cached != m_cache.constEnd()) {
        if (!fields || fields->startTime == cached->startTime)
            return cached->applicationId;
        m_cache.erase(cached); // the pid now belongs to another program
    }
    if (!fields)
        return std::nullopt;

    const auto remember = [&](const QString &id) {
        m_cache.insert(pid, CacheEntry{.startTime = fields->startTime, .applicationId = id});
        return id;
    };
    const QString own = ownApplicationId(pid);
    if (knownToCatalogue(own))
        return remember(own);
    qint32 ancestor = fields->parentPid;
    for (int step = 0; step < maxAncestors && ancestor > 1; ++step) {
        const QString id = ownApplicationId(ancestor);
        if (knownToCatalogue(id))
            return remember(id);
        const std::optional<StatFields> parent = stat(ancestor);
        if (!parent)
            break;
        ancestor = parent->parentPid;
    }
    if (!own.isEmpty())
        return remember(own);
    return std::nullopt;
}
