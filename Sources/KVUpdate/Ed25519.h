#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// Ed25519 signatures over OpenSSL's libcrypto: a public key is its 32 raw
// bytes, a signature its 64 raw bytes.
namespace Ed25519 {

// True only when `signature` is `publicKey`'s signature of `message`.
bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

struct Signed
{
    QByteArray publicKey;
    QByteArray signature;
};

// Signs `message` with the Ed25519 private key in `privateKeyPem` (PKCS#8
// PEM, as "openssl genpkey -algorithm ed25519" writes it); the reason when
// the key can't be used.
std::variant<Signed, QString> sign(const QByteArray &privateKeyPem, const QByteArray &message);

} // namespace Ed25519
