#pragma once

// The build's `kestova` in a program folder of its own, so that a test of
// the program as it starts reaches no host outside the machine: the same
// executable (hard-linked where the file system allows, else copied), its
// update helper linked beside it, and a bundle whose entries
// are the build's but whose config.json names an update address on this
// machine. The program doesn't trust that address, so its update check at
// launch fails at once ("untrusted update address"), as it would offline,
// without a lookup. The recorder stays out of it: with no user service
// manager here the program would start it, and its windows would cover the
// one under test.

#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

// An update address on this machine, which the program doesn't trust.
inline const QString offlineUpdateURL = QStringLiteral("https://127.0.0.1:9/version.json");

// Makes the program folder `folder` once and returns its executable;
// nothing when it can't be made.
inline QString offlineProgram(const QString &folder)
{
    const QFileInfo built(QStringLiteral(KESTOVA_APP_EXECUTABLE));
    const QString executable = folder + QStringLiteral("/kestova");
    if (QFileInfo::exists(executable))
        return executable;
    const QString bundleName = QStringLiteral("/Kestova_KestovaApp.bundle");
    const QString bundle = folder + bundleName;
    if (!QDir().mkpath(bundle))
        return {};
    QDirIterator entries(built.absolutePath() + bundleName, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        if (entry.fileName() != QStringLiteral("config.json") &&
            !QFile::link(entry.absoluteFilePath(), bundle + u'/' + entry.fileName()))
            return {};
    }
    QJsonObject config =
        QJsonDocument::fromJson(readFile(built.absolutePath() + bundleName + QStringLiteral("/config.json"))).object();
    config.insert(QStringLiteral("updateURL"), offlineUpdateURL);
    writeFile(bundle + QStringLiteral("/config.json"), QJsonDocument(config).toJson());
    const QString helper = built.absolutePath() + QStringLiteral("/kestova-update-helper");
    if (QFileInfo::exists(helper) && !QFile::link(helper, folder + QStringLiteral("/kestova-update-helper")))
        return {};
    // The executable last: its presence says the folder is complete.
    if (::link(QFile::encodeName(built.absoluteFilePath()).constData(), QFile::encodeName(executable).constData()) !=
            0 &&
        !QFile::copy(built.absoluteFilePath(), executable))
        return {};
    return executable;
}
