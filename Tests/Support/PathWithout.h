#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A PATH that finds every program the current PATH finds but `missing`: the
// folder `links`, made with links to them, for a desktop that lacks that
// program.
inline QString pathWithout(const QString &missing, const QString &links)
{
    QDir().mkpath(links);
    for (const QString &dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
        for (const QFileInfo &entry : QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            if (entry.fileName() != missing) // the first folder's wins, as PATH's would
                QFile::link(entry.absoluteFilePath(), links + u'/' + entry.fileName());
        }
    }
    return links;
}
