#pragma once

#include "AppUpdate.h"
#include "FileList.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// The checks of a program folder ("Kestova Content System"): its Info.json
// names the program and its version, kestova-files.json lists every entry
// and kestova-files.sig signs that list with the maker's key.
namespace ProgramFolder {

inline const QString infoName = QStringLiteral("Info.json");
// No signature file (or Info.json) is larger.
inline constexpr qint64 signatureLimit = 64 * 1024;

struct Info
{
    QString identifier;
    QString version;
};

// Info.json of the folder; nothing when it is missing or not a JSON object.
// A missing or non-text field reads as "?".
std::optional<Info> readInfo(const QString &folder);
// Info.json's bytes for a program of this identity (pretty, keys sorted).
QByteArray encodeInfo(const Info &info);

// The program's identity: `AppNotFound` without a readable Info.json,
// `WrongBundleID` for another identifier, `VersionMismatch` when
// `expectedVersion` is given and differs (exact text).
std::optional<AppUpdate::Failure> checkInfo(const QString &folder, const std::optional<QString> &expectedVersion);

// The signature: `SignatureInvalid` unless the list is validly signed by the
// key in the signature file and the folder holds exactly what it lists
// ("changed: bin/kestova"); `IdentityMismatch` when that key is not
// `trustedKey`.
std::optional<AppUpdate::Failure> checkSignature(const QString &folder, const QByteArray &trustedKey);

// The list in `listBytes` once the signature file's bytes prove it signed
// by `trustedKey`; `SignatureInvalid` ("unreadable", "the file list's
// signature doesn't match", "unreadable file list") or `IdentityMismatch`
// ("signed with another key") otherwise. Nothing of a folder is read.
std::variant<FileList, AppUpdate::Failure> signedList(const QByteArray &signatureBytes, const QByteArray &listBytes,
                                                      const QByteArray &trustedKey);

// Whether the folder carries a list signed by `trustedKey` whose Info.json
// entry matches the file there and names this program: what makes a
// running copy updatable. The rest of the tree is not hashed.
bool isSigned(const QString &folder, const QByteArray &trustedKey);

// kestova-files.sig's bytes.
QByteArray encodeSignature(const QByteArray &publicKey, const QByteArray &signature);

} // namespace ProgramFolder
