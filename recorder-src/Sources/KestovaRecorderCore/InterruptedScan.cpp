#include "InterruptedScan.h"

#include "FileSystemAccess.h"
#include "SidecarCoding.h"

#include <KVSupport/RecordingsFolder.h>

#include <QHash>

#include <algorithm>

namespace InterruptedScan {

namespace {

bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

} // namespace

std::optional<QList<InterruptedRecording>> scan(const RecordingsFolder &folder, const FileSystemAccess &fileSystem)
{
    const auto entries = fileSystem.listVisibleEntries(folder.root);
    if (!entries)
        return std::nullopt;

    const QString extension = QStringLiteral(".json");
    QStringList names;
    QHash<QString, qint64> oversized;
    for (const FileSystemAccess::Entry &entry : *entries) {
        if (!entry.name.endsWith(extension))
            continue;
        names.append(entry.name);
        if (entry.sizeBytes && *entry.sizeBytes > KVSupport::RecordingsFolder::sidecarMaxBytes)
            oversized.insert(entry.name, *entry.sizeBytes);
    }
    std::stable_sort(names.begin(), names.end(), codePointLess);

    QList<InterruptedRecording> found;
    for (const QString &name : std::as_const(names)) {
        const QString baseName = name.chopped(extension.size());
        const QString sidecarURL = folder.sidecarURL(baseName);
        // Whether it ended is not read; a .mov beside it is a capture still
        // to convert, which the repair converts without the sidecar.
        if (const auto size = oversized.constFind(name); size != oversized.cend()) {
            if (fileSystem.exists(folder.movURL(baseName)))
                found.append(InterruptedRecording{.baseName = baseName,
                                                  .sidecarURL = sidecarURL,
                                                  .movURL = folder.movURL(baseName),
                                                  .oversizedSidecarBytes = *size});
            continue;
        }
        const std::optional<QByteArray> data = fileSystem.readSidecar(sidecarURL);
        if (!data)
            continue;
        const auto decoded = SidecarCoding::decode(*data);
        const Sidecar *sidecar = std::get_if<Sidecar>(&decoded);
        if (!sidecar || sidecar->endedAt)
            continue;
        const QString movURL = folder.movURL(baseName);
        found.append(InterruptedRecording{
            .baseName = baseName,
            .sidecarURL = sidecarURL,
            .movURL = fileSystem.exists(movURL) ? std::optional<QString>(movURL) : std::nullopt,
            .oversizedSidecarBytes = std::nullopt,
        });
    }
    return found;
}

} // namespace InterruptedScan
