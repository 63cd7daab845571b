#pragma once

// Releases as the maker makes them: the build installed with
// `cmake --install`, or a small program folder, signed and packed by
// kestova-release with a key made at test time, and an engine that fetches
// them from the loopback test server as a maker host.

#include "AppUpdate.h"
#include "Ed25519.h"
#include "HttpsTestServer.h"
#include "Net/QtHttpClient.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Updates/LiveUpdateEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace ReleaseFixture {

// The build's installation under `prefix` (stripped, as a release ships).
inline void installBuild(const QString &prefix)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(KESTOVA_BUILD_DIR),
                                          QStringLiteral("--prefix"), prefix, QStringLiteral("--strip")});
    ASSERT_TRUE(cmake.waitForFinished(120000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
}

// A small program folder whose bin/kestova, when run, appends its version
// to $KESTOVA_TEST_RELAUNCHED.
inline void smallProgram(const QString &folder, const QString &version, qint64 payloadBytes = 0)
{
    const QString program = folder + QStringLiteral("/bin/kestova");
    writeFile(program, "#!/bin/sh\necho " + version.toUtf8() + " >> \"$KESTOVA_TEST_RELAUNCHED\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    writeFile(folder + QStringLiteral("/share/kestova/readme.txt"), "Kestova " + version.toUtf8());
    if (payloadBytes > 0) {
        QFile payload(folder + QStringLiteral("/share/kestova/payload.bin"));
        ASSERT_TRUE(payload.open(QIODevice::WriteOnly));
        QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < payloadBytes; written += block.size()) {
            for (qsizetype i = 0; i < block.size(); i += 8)
                *reinterpret_cast<quint64 *>(block.data() + i) = QRandomGenerator::global()->generate64();
            payload.write(block.constData(), std::min<qint64>(block.size(), payloadBytes - written));
        }
    }
}

struct Signer
{
    QByteArray pem = makeSigningKey();
    QByteArray publicKey = std::get<Ed25519::Signed>(Ed25519::sign(pem, "probe")).publicKey;
};

class Fixture : public ::testing::Test
{
protected:
    // The folder the program is installed in exists, as it does for a user.
    Fixture() { QDir().mkpath(QFileInfo(programFolder).absolutePath()); }

    // kestova-release over `folder`: the manifest it prints, and the archive
    // in `releases`.
    AppUpdate::Release release(const QString &folder, const QString &version, bool xz = false,
                               const QByteArray &pem = {})
    {
        const QString keyFile = home.path(QStringLiteral("release-key.pem"));
        writeFile(keyFile, pem.isEmpty() ? signer.pem : pem);
        QStringList arguments{QStringLiteral("--folder"),   folder,
                              QStringLiteral("--version"),  version,
                              QStringLiteral("--key"),      keyFile,
                              QStringLiteral("--output"),   releases,
                              QStringLiteral("--base-url"), server.url(QStringLiteral("/releases")).toString()};
        if (xz)
            arguments.append(QStringLiteral("--xz"));
        QProcess tool;
        tool.start(QStringLiteral(KESTOVA_RELEASE_TOOL), arguments);
        EXPECT_TRUE(tool.waitForFinished(240000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const std::optional<AppUpdate::Release> made = AppUpdate::parseRelease(tool.readAllStandardOutput());
        EXPECT_TRUE(made);
        return made.value_or(AppUpdate::Release{});
    }
    // The archive of a release, served from disk.
    HttpsTestServer::Reply archive(const AppUpdate::Release &made) const
    {
        HttpsTestServer::Reply reply = HttpsTestServer::reply(200);
        reply.bodyFile = releases + u'/' + QUrl(made.url).fileName();
        return reply;
    }
    LiveUpdateEngine::Config config()
    {
        return {
            .http = &client,
            .updateURL = server.url(QStringLiteral("/version.json")).toString(),
            .hosts = {.makers = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}, .objectStore = {}},
            .key = signer.publicKey,
            .currentVersion = QStringLiteral("1.0"),
            .programFolder = programFolder,
            .downloadFolder = home.cacheHome() + QStringLiteral("/Kestova Content System/kv-update-dl"),
            .helper = QStringLiteral(KESTOVA_UPDATE_HELPER),
            .log = home.stateHome() + QStringLiteral("/Kestova/update.log"),
            .pid = 0,
        };
    }
    // What is left beside the program folder and in the download folder.
    QStringList leftovers()
    {
        QStringList found;
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
        for (const QString &name : QDir(home.path(QStringLiteral("Programs/.kv-update"))).entryList(all))
            found.append(QStringLiteral(".kv-update/") + name);
        for (const QString &name : QDir(config().downloadFolder).entryList(all))
            found.append(QStringLiteral("kv-update-dl/") + name);
        return found;
    }

    TempHome home;
    Signer signer;
    HttpsTestServer server;
    QtHttpClient client{server.clientConfiguration()};
    const QString releases = home.path(QStringLiteral("releases"));
    const QString programFolder = home.path(QStringLiteral("Programs/Kestova Content System"));
};

} // namespace ReleaseFixture
