#pragma once

#include "AppUpdate.h"
#include "ReleaseArchive.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// Makes a release of an installed program folder (a `cmake --install`
// prefix): writes its Info.json, lists every entry in kestova-files.json,
// signs the list into kestova-files.sig, packs the folder as
// "Kestova Content System" into Kestova-<version>.tar.zst (or .tar.xz) and
// describes it in a release manifest.
namespace ReleaseBuilder {

struct Options
{
    QString folder;
    QString version;
    QByteArray privateKeyPem; // Ed25519
    QString outputFolder;
    QString baseURL; // where the archive will be published
    std::optional<QString> notes{};
    ReleaseArchive::Compression compression = ReleaseArchive::Compression::Zstd;
};

// The archive's file name for a version.
QString archiveName(const QString &version, ReleaseArchive::Compression compression);

// Writes Info.json for `version`, then the list of everything in `folder`
// and its signature with the key; the reason when it can't.
std::optional<QString> signFolder(const QString &folder, const QString &version, const QByteArray &privateKeyPem);

// The manifest of the packed release, or the reason nothing was made.
std::variant<AppUpdate::Release, QString> build(const Options &options);

} // namespace ReleaseBuilder
