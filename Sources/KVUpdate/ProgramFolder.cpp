#include "ProgramFolder.h"

#include "Ed25519.h"
#include "FileList.h"
#include "JsonWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <variant>

namespace ProgramFolder {

namespace {

// The signature file and the list it signs, both read whole: they are small.
struct SignedList
{
    QByteArray publicKey;
    QByteArray signature;
    QByteArray listBytes;
};

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> readObject(const QString &path, qint64 limit = signatureLimit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    return parseObject(file.readAll());
}

std::optional<SignedList> parseSignedList(const QByteArray &signatureBytes, const QByteArray &listBytes)
{
    const std::optional<QJsonObject> sig = parseObject(signatureBytes);
    if (!sig)
        return std::nullopt;
    const auto base64 = [&](const char *key) {
        return QByteArray::fromBase64Encoding(sig->value(QString::fromLatin1(key)).toString().toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const QByteArray::FromBase64Result key = base64("publicKey");
    const QByteArray::FromBase64Result signature = base64("signature");
    if (!key || !signature)
        return std::nullopt;
    return SignedList{.publicKey = *key, .signature = *signature, .listBytes = listBytes};
}

std::optional<SignedList> readSignedList(const QString &folder)
{
    QFile sig(folder + u'/' + FileList::signatureName);
    QFile list(folder + u'/' + FileList::listName);
    if (!sig.open(QIODevice::ReadOnly) || sig.size() > signatureLimit || !list.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseSignedList(sig.readAll(), list.readAll());
}

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QStringLiteral("?");
}

} // namespace

std::optional<Info> readInfo(const QString &folder)
{
    const std::optional<QJsonObject> object = readObject(folder + u'/' + infoName);
    if (!object)
        return std::nullopt;
    return Info{.identifier = text(*object, QStringLiteral("identifier")),
                .version = text(*object, QStringLiteral("version"))};
}

QByteArray encodeInfo(const Info &info)
{
    return KVSupport::JsonWriter::write(
        QJsonObject{{QStringLiteral("identifier"), info.identifier}, {QStringLiteral("version"), info.version}},
        KVSupport::JsonWriter::prettySorted());
}

std::optional<AppUpdate::Failure> checkInfo(const QString &folder, const std::optional<QString> &expectedVersion)
{
    using AppUpdate::Failure;
    const std::optional<Info> info = readInfo(folder);
    if (!info)
        return Failure::of(Failure::Kind::AppNotFound);
    if (info->identifier != AppUpdate::bundleID)
        return Failure::wrongBundleID(info->identifier);
    if (expectedVersion && info->version != *expectedVersion)
        return Failure::versionMismatch(info->version);
    return std::nullopt;
}

std::optional<AppUpdate::Failure> checkSignature(const QString &folder, const QByteArray &trustedKey)
{
    using AppUpdate::Failure;
    const std::optional<SignedList> signedList = readSignedList(folder);
    if (!signedList)
        return Failure::signatureInvalid(QStringLiteral("unreadable"));
    if (!Ed25519::verify(signedList->publicKey, signedList->listBytes, signedList->signature))
        return Failure::signatureInvalid(QStringLiteral("the file list's signature doesn't match"));
    const std::optional<FileList> listed = FileList::decode(signedList->listBytes);
    if (!listed)
        return Failure::signatureInvalid(QStringLiteral("unreadable file list"));
    const std::variant<FileList, QString> found = FileList::scan(folder);
    if (const QString *error = std::get_if<QString>(&found))
        return Failure::signatureInvalid(*error);
    if (const std::optional<QString> difference = FileList::difference(*listed, std::get<FileList>(found)))
        return Failure::signatureInvalid(*difference);
    if (signedList->publicKey != trustedKey)
        return Failure::identityMismatch(QStringLiteral("signed with another key"));
    return std::nullopt;
}

std::variant<FileList, AppUpdate::Failure> signedList(const QByteArray &signatureBytes, const QByteArray &listBytes,
                                                      const QByteArray &trustedKey)
{
    using AppUpdate::Failure;
    const std::optional<SignedList> signedList = parseSignedList(signatureBytes, listBytes);
    if (!signedList)
        return Failure::signatureInvalid(QStringLiteral("unreadable"));
    if (!Ed25519::verify(signedList->publicKey, signedList->listBytes, signedList->signature))
        return Failure::signatureInvalid(QStringLiteral("the file list's signature doesn't match"));
    if (signedList->publicKey != trustedKey)
        return Failure::identityMismatch(QStringLiteral("signed with another key"));
    std::optional<FileList> listed = FileList::decode(signedList->listBytes);
    if (!listed)
        return Failure::signatureInvalid(QStringLiteral("unreadable file list"));
    return std::move(*listed);
}

bool isSigned(const QString &folder, const QByteArray &trustedKey)
{
    const std::optional<SignedList> signedList = readSignedList(folder);
    if (!signedList || signedList->publicKey != trustedKey ||
        !Ed25519::verify(signedList->publicKey, signedList->listBytes, signedList->signature))
        return false;
    const std::optional<FileList> listed = FileList::decode(signedList->listBytes);
    if (!listed || checkInfo(folder, std::nullopt))
        return false;
    const FileList::Entry entry = listed->entries.value(infoName);
    QFile info(folder + u'/' + infoName);
    if (entry.type != FileList::Type::File || !info.open(QIODevice::ReadOnly))
        return false;
    return QCryptographicHash::hash(info.readAll(), QCryptographicHash::Sha256).toHex() == entry.sha256;
}

QByteArray encodeSignature(const QByteArray &publicKey, const QByteArray &signature)
{
    return KVSupport::JsonWriter::write(
        QJsonObject{{QStringLiteral("publicKey"), QString::fromLatin1(publicKey.toBase64())},
                    {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}},
        KVSupport::JsonWriter::prettySorted());
}

} // namespace ProgramFolder
