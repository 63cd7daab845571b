#pragma once

#include <QString>

#include <optional>

// A release archive: one program folder in a tar compressed with zstd or
// xz. Reading it never trusts it: only folders, files and links that
// resolve inside their own top folder are written, each below the
// destination, nothing through a link, no owners and no setuid, setgid or
// sticky bits, and only so many entries and bytes.
namespace ReleaseArchive {

enum class Compression { Zstd, Xz };

struct Limits
{
    int entries = 20000;
    qint64 bytes = qint64(4) * 1024 * 1024 * 1024;
};

// Extracts `archive` into the empty folder `destination`; the reason for a
// refusal ("\"a/../b\" is not a plain relative path") or a read or write
// failure. After a refusal the destination may hold part of the archive:
// the caller removes it.
std::optional<QString> extract(const QString &archive, const QString &destination, const Limits &limits = {});

// Packs the program folder `folder` as `topName` into `archive` (tar, pax
// format, owners 0): the reason when it fails.
std::optional<QString> pack(const QString &folder, const QString &topName, const QString &archive,
                            Compression compression);

} // namespace ReleaseArchive
