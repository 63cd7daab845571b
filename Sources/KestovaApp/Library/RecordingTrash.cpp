#include "Library/RecordingTrash.h"

#include "Library/OffloadStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Something is there, a dangling link included.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves `path` to the Trash; the platform's sentence when that fails.
std::optional<QString> moveOne(const QString &path)
{
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return file.errorString();
}

QString sidecarPath(const QString &mediaPath)
{
    const QFileInfo media(mediaPath);
    return media.path() + u'/' + media.completeBaseName() + QStringLiteral(".json");
}

} // namespace

namespace RecordingTrash {

std::optional<Error> moveToTrash(const Recording &recording, Scope scope, const Folders &folders)
{
    if (recording.status.kind == Recording::Status::Kind::Recording)
        return Error{QStringLiteral("This call is still being recorded.")};
    // The stem names folders below; a value that did not come from a scan
    // must not reach outside them.
    if (!Recording::isSafeStem(recording.stem))
        return Error{QStringLiteral("This recording cannot be moved to the Trash.")};

    QStringList targets{recording.url, sidecarPath(recording.url)};
    if (scope == Scope::WithDerived) {
        targets << folders.workspace + QStringLiteral("/jobs/") + recording.stem
                << folders.workspace + QStringLiteral("/output/") + recording.stem
                << folders.thumbs + u'/' + recording.stem + QStringLiteral(".jpg");
    }
    for (const QString &target : std::as_const(targets)) {
        if (!present(target))
            continue;
        if (std::optional<QString> failure = moveOne(target))
            return Error{*failure};
    }

    if (scope == Scope::WithDerived) {
        // A file that cannot be read or decoded counts as holding no record
        // and is left as it is.
        OffloadStore::Editable offloads = OffloadStore::loadForChange(folders.state);
        if (!offloads.error && offloads.records.remove(recording.stem) > 0)
            OffloadStore::save(offloads.records, folders.state);
        const QString still = folders.state + QStringLiteral("/stills/") + recording.stem + QStringLiteral(".jpg");
        if (present(still))
            moveOne(still); // a still that stays behind is harmless
    }
    return std::nullopt;
}

} // namespace RecordingTrash
