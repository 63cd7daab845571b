#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

// An Ed25519 private key made at test time (PKCS#8 PEM, by the openssl
// tool), so that no signing key is ever kept with the sources.
inline QByteArray makeSigningKey()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a signing key");
    return openssl.readAllStandardOutput();
}
