#pragma once

// Small signed program folders, made at test time with a key made at test
// time: what the helper swaps and the checks judge.

#include "Ed25519.h"
#include "ReleaseBuilder.h"
#include "SigningKey.h"
#include "TestFiles.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

struct SigningPair
{
    QByteArray pem = makeSigningKey();
    QByteArray publicKey = std::get<Ed25519::Signed>(Ed25519::sign(pem, "probe")).publicKey;
};

// A program folder of `version` whose bin/kestova, when run, appends
// "<version>" to the file named by $KESTOVA_TEST_RELAUNCHED; `extraFiles`
// more files under share/ make its tree larger.
inline void makeProgram(const QString &folder, const QString &version, const QByteArray &pem, int extraFiles = 0)
{
    const QString program = folder + QStringLiteral("/bin/kestova");
    writeFile(program, "#!/bin/sh\necho " + version.toUtf8() + " >> \"$KESTOVA_TEST_RELAUNCHED\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                       QFileDevice::ExeOther);
    writeFile(folder + QStringLiteral("/share/kestova/notes.txt"), "version " + version.toUtf8());
    QFile::link(QStringLiteral("kestova"), folder + QStringLiteral("/bin/kestova-link"));
    for (int i = 0; i < extraFiles; ++i)
        writeFile(folder + QStringLiteral("/share/kestova/data/%1.bin").arg(i), QByteArray(4096, char('a' + i % 26)));
    const std::optional<QString> error = ReleaseBuilder::signFolder(folder, version, pem);
    ASSERT_FALSE(error) << error->toStdString();
}
