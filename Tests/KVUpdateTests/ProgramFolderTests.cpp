#include "ProgramFolder.h"

#include "FileList.h"
#include "ProgramFixture.h"
#include "QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using AppUpdate::Failure;

class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { makeProgram(folder, QStringLiteral("1.4"), key.pem); }

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Kestova Content System");
    SigningPair key;
};

TEST_F(ProgramFolderTest, ASignedFolderPasses)
{
    EXPECT_EQ(ProgramFolder::checkSignature(folder, key.publicKey), std::nullopt);
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4")), std::nullopt);
    EXPECT_EQ(ProgramFolder::checkInfo(folder, std::nullopt), std::nullopt);
    EXPECT_TRUE(ProgramFolder::isSigned(folder, key.publicKey));
}

// Each change to a signed folder, and what the check says about it.
TEST_F(ProgramFolderTest, ChangesAfterSigning)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> change;
        Failure failure;
    };
    const QString kestova = QStringLiteral("/bin/kestova");
    const Case cases[] = {
        {"a changed file", [&](const QString &f) { writeFile(f + kestova, "#!/bin/sh\nevil\n"); },
         Failure::signatureInvalid(QStringLiteral("changed: bin/kestova"))},
        {"a changed mode",
         [&](const QString &f) {
             QFile::setPermissions(f + kestova, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         Failure::signatureInvalid(QStringLiteral("changed: bin/kestova"))},
        {"an extra file", [](const QString &f) { writeFile(f + QStringLiteral("/bin/extra")); },
         Failure::signatureInvalid(QStringLiteral("extra: bin/extra"))},
        {"a missing file", [](const QString &f) { QFile::remove(f + QStringLiteral("/share/kestova/notes.txt")); },
         Failure::signatureInvalid(QStringLiteral("missing: share/kestova/notes.txt"))},
        {"a link pointing elsewhere",
         [](const QString &f) {
             QFile::remove(f + QStringLiteral("/bin/kestova-link"));
             QFile::link(QStringLiteral("/bin/sh"), f + QStringLiteral("/bin/kestova-link"));
         },
         Failure::signatureInvalid(QStringLiteral("changed: bin/kestova-link"))},
        {"an edited list",
         [](const QString &f) {
             const QString list = f + u'/' + FileList::listName;
             writeFile(list, readFile(list).replace("\"mode\":493", "\"mode\":511"));
         },
         Failure::signatureInvalid(QStringLiteral("the file list's signature doesn't match"))},
        {"no signature", [](const QString &f) { QFile::remove(f + u'/' + FileList::signatureName); },
         Failure::signatureInvalid(QStringLiteral("unreadable"))},
        {"signed with another key",
         [](const QString &f) { ASSERT_FALSE(ReleaseBuilder::signFolder(f, QStringLiteral("1.4"), makeSigningKey())); },
         Failure::identityMismatch(QStringLiteral("signed with another key"))},
        {"a setuid file", [&](const QString &f) { ::chmod(QFile::encodeName(f + kestova).constData(), 04755); },
         Failure::signatureInvalid(QStringLiteral("bin/kestova: setuid, setgid or sticky bit"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        makeProgram(folder, QStringLiteral("1.4"), key.pem);
        c.change(folder);
        const std::optional<Failure> failure = ProgramFolder::checkSignature(folder, key.publicKey);
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, c.failure) << failure->description().toStdString();
    }
}

TEST_F(ProgramFolderTest, IdentityAndVersion)
{
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4.0")),
              Failure::versionMismatch(QStringLiteral("1.4")));
    ASSERT_FALSE(ReleaseBuilder::signFolder(folder, QStringLiteral("1.4.0"), key.pem));
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4")),
              Failure::versionMismatch(QStringLiteral("1.4.0")))
        << "1.4.0 is not the announced 1.4, although the two compare as equal";

    writeFile(folder + QStringLiteral("/Info.json"), R"({"identifier":"com.example.other","version":"1.4"})");
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4")),
              Failure::wrongBundleID(QStringLiteral("com.example.other")));
    writeFile(folder + QStringLiteral("/Info.json"), R"({"version":"1.4"})");
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4")), Failure::wrongBundleID(QStringLiteral("?")));
    writeFile(folder + QStringLiteral("/Info.json"), "[]");
    EXPECT_EQ(ProgramFolder::checkInfo(folder, QStringLiteral("1.4")), Failure::of(Failure::Kind::AppNotFound));
    EXPECT_EQ(ProgramFolder::checkInfo(dir.path() + QStringLiteral("/nothing"), std::nullopt),
              Failure::of(Failure::Kind::AppNotFound));
}

// A running copy is updatable when its Info.json is what the maker signed;
// a build tree or a copy signed by someone else is not.
TEST_F(ProgramFolderTest, SignedRunningCopies)
{
    EXPECT_FALSE(ProgramFolder::isSigned(folder, SigningPair().publicKey));
    EXPECT_FALSE(ProgramFolder::isSigned(dir.path(), key.publicKey));
    writeFile(folder + QStringLiteral("/bin/kestova"), "rebuilt");
    EXPECT_TRUE(ProgramFolder::isSigned(folder, key.publicKey)) << "only Info.json is hashed for this";
    writeFile(folder + QStringLiteral("/Info.json"),
              ProgramFolder::encodeInfo({AppUpdate::bundleID, QStringLiteral("9.9")}));
    EXPECT_FALSE(ProgramFolder::isSigned(folder, key.publicKey));
}

} // namespace
