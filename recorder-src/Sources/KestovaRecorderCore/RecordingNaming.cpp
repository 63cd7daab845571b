#include "RecordingNaming.h"

#include "FileSystemAccess.h"

namespace RecordingNaming {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isTaken(const QString &folder, const QString &name, const FileSystemAccess &fileSystem)
{
    const QString stem = folder + u'/' + name;
    return fileSystem.exists(stem + QStringLiteral(".mov")) || fileSystem.exists(stem + QStringLiteral(".mp4")) ||
           fileSystem.exists(stem + QStringLiteral(".json"));
}

} // namespace

QString baseName(const QDateTime &startedAt, const QTimeZone &timeZone)
{
    const QDateTime local = startedAt.toTimeZone(timeZone);
    // A part the calendar cannot give counts as 0.
    const QDate date = local.isValid() ? local.date() : QDate();
    const QTime time = local.isValid() ? local.time() : QTime(0, 0);
    return QStringLiteral("%1-%2-%3_%4%5")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(time.hour()), twoDigits(time.minute()));
}

QString uniqueBaseName(const QDateTime &startedAt, const QString &folder, const QTimeZone &timeZone,
                       const FileSystemAccess &fileSystem)
{
    const QString base = baseName(startedAt, timeZone);
    if (!isTaken(folder, base, fileSystem))
        return base;
    for (qint64 counter = 2;; ++counter) {
        const QString candidate = base + u'-' + QString::number(counter);
        if (!isTaken(folder, candidate, fileSystem))
            return candidate;
    }
}

} // namespace RecordingNaming
