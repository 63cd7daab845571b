// kestova-release as the maker runs it.

#include "AppUpdate.h"
#include "FileDigest.h"
#include "ProgramFixture.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReleaseToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(folder + QStringLiteral("/bin/kestova"), "program");
        writeFile(keyFile, key.pem);
    }

    int run(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral(KESTOVA_RELEASE_TOOL), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        output = tool.readAllStandardOutput();
        errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    }
    QStringList arguments(const QString &version) const
    {
        return {QStringLiteral("--folder"),   folder,
                QStringLiteral("--version"),  version,
                QStringLiteral("--key"),      keyFile,
                QStringLiteral("--output"),   out,
                QStringLiteral("--base-url"), QStringLiteral("https://downloads.kestova.app/releases/")};
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("install"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    SigningPair key;
    QByteArray output;
    QString errors;
};

TEST_F(ReleaseToolTest, PrintsTheManifestOfTheSignedArchive)
{
    ASSERT_EQ(run(arguments(QStringLiteral("1.4.0")) << QStringLiteral("--notes") << QStringLiteral("Faster.")), 0)
        << errors.toStdString();
    const std::optional<AppUpdate::Release> release = AppUpdate::parseRelease(output);
    ASSERT_TRUE(release) << output.toStdString();
    const QString archive = out + QStringLiteral("/Kestova-1.4.0.tar.zst");
    EXPECT_EQ(release->version, QStringLiteral("1.4.0"));
    EXPECT_EQ(release->url, QStringLiteral("https://downloads.kestova.app/releases/Kestova-1.4.0.tar.zst"));
    EXPECT_EQ(release->notes, QStringLiteral("Faster."));
    EXPECT_EQ(release->sha256, QString::fromLatin1(std::get<QByteArray>(FileDigest::sha256Hex(archive))));
    EXPECT_EQ(release->size, QFileInfo(archive).size());
    EXPECT_EQ(ProgramFolder::checkSignature(folder, key.publicKey), std::nullopt);
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4.0")), std::nullopt);

    ASSERT_EQ(run(arguments(QStringLiteral("1.4.1")) << QStringLiteral("--xz")), 0) << errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/Kestova-1.4.1.tar.xz")));
    EXPECT_EQ(AppUpdate::parseRelease(output)->notes, std::nullopt);
}

TEST_F(ReleaseToolTest, RefusesWhatCannotBeReleased)
{
    EXPECT_EQ(run(arguments(QStringLiteral("../1.4"))), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("not a usable version: ../1.4"))) << errors.toStdString();

    QProcess rsa;
    rsa.start(QStringLiteral("openssl"),
              {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("rsa"),
               QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:1024")});
    ASSERT_TRUE(rsa.waitForFinished(60000));
    writeFile(keyFile, rsa.readAllStandardOutput());
    EXPECT_EQ(run(arguments(QStringLiteral("1.4"))), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("not an Ed25519 key"))) << errors.toStdString();

    EXPECT_EQ(run({QStringLiteral("--folder"), folder}), 2);
    EXPECT_FALSE(QFileInfo::exists(out)) << "nothing was packed";
}

} // namespace
