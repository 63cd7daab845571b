#include "ReleaseBuilder.h"

#include "Ed25519.h"
#include "FileDigest.h"
#include "FileList.h"
#include "ProgramFolder.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ReleaseBuilder {

namespace {

std::optional<QString> writeFile(const QString &path, const QByteArray &bytes)
{
    if (const auto failure = KVSupport::SaveFile::write(path, bytes))
        return path + QStringLiteral(": ") + failure->message;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    return std::nullopt;
}

} // namespace

QString archiveName(const QString &version, ReleaseArchive::Compression compression)
{
    return QStringLiteral("Kestova-") + version +
           (compression == ReleaseArchive::Compression::Zstd ? QStringLiteral(".tar.zst") : QStringLiteral(".tar.xz"));
}

std::optional<QString> signFolder(const QString &folder, const QString &version, const QByteArray &privateKeyPem)
{
    if (!AppUpdate::isSafeVersion(version))
        return QStringLiteral("not a usable version: ") + version;
    if (!QFileInfo(folder).isDir())
        return folder + QStringLiteral(": no such folder");
    if (auto error = writeFile(folder + u'/' + ProgramFolder::infoName,
                               ProgramFolder::encodeInfo({AppUpdate::bundleID, version})))
        return error;
    QFile::remove(folder + u'/' + FileList::listName);
    QFile::remove(folder + u'/' + FileList::signatureName);
    const std::variant<FileList, QString> scanned = FileList::scan(folder);
    if (const QString *error = std::get_if<QString>(&scanned))
        return *error;
    const QByteArray list = std::get<FileList>(scanned).encode();
    const std::variant<Ed25519::Signed, QString> signature = Ed25519::sign(privateKeyPem, list);
    if (const QString *error = std::get_if<QString>(&signature))
        return *error;
    const Ed25519::Signed &made = std::get<Ed25519::Signed>(signature);
    if (auto error = writeFile(folder + u'/' + FileList::listName, list))
        return error;
    return writeFile(folder + u'/' + FileList::signatureName,
                     ProgramFolder::encodeSignature(made.publicKey, made.signature));
}

std::variant<AppUpdate::Release, QString> build(const Options &options)
{
    if (auto error = signFolder(options.folder, options.version, options.privateKeyPem))
        return *error;
    const QString name = archiveName(options.version, options.compression);
    const QString archive = QDir(options.outputFolder).filePath(name);
    QDir().mkpath(options.outputFolder);
    if (auto error = ReleaseArchive::pack(options.folder, AppUpdate::appName, archive, options.compression)) {
        QFile::remove(archive);
        return *error;
    }
    const std::variant<QByteArray, QString> digest = FileDigest::sha256Hex(archive);
    if (const QString *error = std::get_if<QString>(&digest))
        return *error;
    QString base = options.baseURL;
    while (base.endsWith(u'/'))
        base.chop(1);
    return AppUpdate::Release{.version = options.version,
                              .url = base + u'/' + name,
                              .notes = options.notes,
                              .sha256 = QString::fromLatin1(std::get<QByteArray>(digest)),
                              .size = QFileInfo(archive).size()};
}

} // namespace ReleaseBuilder
