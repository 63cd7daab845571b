#pragma once

#include "AppUpdate.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A release archive: one program folder in a tar compressed with zstd or
// xz. Reading it never trusts it: only what its signed list names, folders,
// files and links that resolve inside the one top folder (followed through
// the archive's other links), are written, each below the destination,
// nothing through a link, no owners and no setuid, setgid or sticky bits,
// and only so many entries and bytes.
namespace ReleaseArchive {

enum class Compression { Zstd, Xz };

struct Limits
{
    int entries = 20000;
    qint64 bytes = qint64(4) * 1024 * 1024 * 1024;
};

// Extracts `archive`, one program folder with its signed file list, into
// the empty folder `destination`. A first pass reads every header and the
// list and writes nothing: the list must be signed by `trustedKey` and name
// every entry of the folder as its header has it (type, size, mode, link
// target), else the archive is refused before a byte is written
// (`SignatureInvalid` "changed: bin/kestova", `IdentityMismatch`); the
// second pass writes only those entries and no byte past their sizes. The
// files' digests are checked on the written folder (ProgramFolder). Any
// other refusal or read or write failure is `MountFailed` with the reason
// ("\"a/../b\" is not a plain relative path"). After a failure of the
// second pass the destination may hold part of the archive: the caller
// removes it.
std::optional<AppUpdate::Failure> extract(const QString &archive, const QString &destination,
                                          const QByteArray &trustedKey, const Limits &limits = {});

// Packs the program folder `folder` as `topName` into `archive` (tar, pax
// format, owners 0): the reason when it fails.
std::optional<QString> pack(const QString &folder, const QString &topName, const QString &archive,
                            Compression compression);

} // namespace ReleaseArchive
