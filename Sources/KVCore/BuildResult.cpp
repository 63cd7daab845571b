#include "BuildResult.h"

#include "FullDisk.h"

#include <QStringList>

namespace {

QString trimBlanks(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && (line.at(begin) == u' ' || line.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (line.at(end - 1) == u' ' || line.at(end - 1) == u'\t'))
        --end;
    return line.mid(begin, end - begin);
}

} // namespace

BuildResult BuildResult::parse(const QString &output, int exitCode, const QString &key)
{
    QStringList lines;
    for (const QString &line : output.split(QLatin1Char('\n')))
        lines.append(trimBlanks(line));

    for (const QString &line : lines) {
        if (!line.startsWith(QStringLiteral("REJECTED ")))
            continue;
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        return rejected(colon >= 0 ? line.mid(colon + 2) : line);
    }
    const QString keyPrefix = key + u' ';
    if (lines.contains(key + QStringLiteral(" FAILED: already being built")))
        return busy();
    const QString noRoom = key + QStringLiteral(" FAILED: ") + KVSupport::FullDisk::systemText() + QStringLiteral(": ");
    for (const QString &line : lines) {
        if (line.startsWith(noRoom))
            return failed(KVSupport::FullDisk::sentence(line.mid(noRoom.size())));
        if (line.startsWith(keyPrefix) && line.contains(QStringLiteral(" FAILED")))
            return failed(QStringLiteral("The render failed (") + line.right(200) + u')');
    }
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("REFUSED")))
            return failed(line);
    }
    if (exitCode == 0)
        return rendered();
    QStringList nonEmpty;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            nonEmpty.append(line);
    }
    const QString tail = nonEmpty.mid(std::max<qsizetype>(0, nonEmpty.size() - 3)).join(QLatin1Char(' '));
    if (!tail.isEmpty())
        return failed(tail.right(300));
    return failed(QStringLiteral("build.py exited with code ") + QString::number(exitCode));
}
