#include "Ed25519.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace Ed25519 {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr size_t publicKeySize = 32;
constexpr size_t signatureSize = 64;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

QString lastError(const char *what)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString::fromUtf8(what);
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(text);
}

} // namespace

bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    if (static_cast<size_t>(publicKey.size()) != publicKeySize ||
        static_cast<size_t>(signature.size()) != signatureSize)
        return false;
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKeySize),
                  EVP_PKEY_free);
    const Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const bool ok = key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(context.get(), bytes(signature), signatureSize, bytes(message),
                                     static_cast<size_t>(message.size())) == 1;
    ERR_clear_error();
    return ok;
}

std::variant<Signed, QString> sign(const QByteArray &privateKeyPem, const QByteArray &message)
{
    const Bio bio(BIO_new_mem_buf(privateKeyPem.constData(), static_cast<int>(privateKeyPem.size())), BIO_free);
    const Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key)
        return lastError("not a PEM private key");
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return QStringLiteral("not an Ed25519 key");

    Signed result;
    result.publicKey.resize(publicKeySize);
    size_t keyLength = publicKeySize;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(result.publicKey.data()),
                                    &keyLength) != 1 ||
        keyLength != publicKeySize)
        return lastError("cannot read the public key");

    const Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    result.signature.resize(signatureSize);
    size_t signatureLength = signatureSize;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(result.signature.data()), &signatureLength,
                       bytes(message), static_cast<size_t>(message.size())) != 1 ||
        signatureLength != signatureSize)
        return lastError("cannot sign");
    return result;
}

} // namespace Ed25519
