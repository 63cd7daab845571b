#pragma once

#include "HttpsTestServer.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>

// The resource bundle beside the test program, whose config.json the program
// reads once per process. A test may write it only where the suite runs from
// a folder of its own (see CMakeLists.txt), never in the build tree, where
// every other test reads the shipped one.
namespace ServiceBundle {

// Whether the suite runs from a folder that holds nothing but itself; looked
// at before the first test writes the bundle there.
inline bool alone()
{
    static const bool alone =
        QDir(QCoreApplication::applicationDirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) ==
        QStringList{QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
    return alone;
}

inline QString configPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Kestova_KestovaApp.bundle/config.json");
}

// Names `service`'s "/api" as the program's service ("apiURL") and trusts
// the test certificate it answers with.
inline void name(const HttpsTestServer &service)
{
    writeFile(configPath(),
              QJsonDocument(QJsonObject{{QStringLiteral("apiURL"), service.url(QStringLiteral("/api")).toString()}})
                  .toJson());
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!ssl.caCertificates().contains(HttpsTestServer::certificate())) {
        ssl.addCaCertificate(HttpsTestServer::certificate());
        QSslConfiguration::setDefaultConfiguration(ssl);
    }
}

} // namespace ServiceBundle
