#pragma once

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// What scheduler tests read and break in a state folder.
namespace SchedulerStateFiles {

// The lines of scheduler.log without their time stamps.
inline QStringList logLines(const QString &state)
{
    QStringList lines;
    for (const QString &line :
         QString::fromUtf8(readFile(state + QStringLiteral("/scheduler.log"))).split(u'\n', Qt::SkipEmptyParts))
        lines.append(line.section(u' ', 1));
    return lines;
}

// Every later ledger change is refused: the ledger lock cannot be opened.
inline void refuseLedgerChanges(const QString &state)
{
    QFile::remove(state + QStringLiteral("/reels.lock"));
    QDir().mkpath(state + QStringLiteral("/reels.lock"));
}

} // namespace SchedulerStateFiles
