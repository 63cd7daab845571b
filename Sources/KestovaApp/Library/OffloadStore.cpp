#include "Library/OffloadStore.h"

#include <QFile>
#include <QFileInfo>

namespace OffloadStore {

namespace {

// The file's bytes; none for a missing file; an error for one that exists
// but cannot be read.
struct FileBytes
{
    std::optional<QByteArray> bytes;
    std::optional<Error> error;
};

FileBytes readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {
            .bytes = std::nullopt,
            .error = Error{
                QStringLiteral("The list of offloaded calls (%1) can't be read: %2").arg(path, file.errorString())}};
    return {.bytes = file.readAll(), .error = std::nullopt};
}

} // namespace

QString filePath(const QString &stateRoot)
{
    return stateRoot + QStringLiteral("/offloaded.json");
}

Records load(const QString &stateRoot)
{
    const FileBytes file = readFile(filePath(stateRoot));
    if (!file.bytes)
        return {};
    return OffloadRecord::decodeFile(*file.bytes).records;
}

Editable loadForChange(const QString &stateRoot)
{
    const QString path = filePath(stateRoot);
    const FileBytes file = readFile(path);
    if (file.error)
        return {.records = {}, .error = file.error};
    if (!file.bytes)
        return {};
    OffloadRecord::Decoded decoded = OffloadRecord::decodeFile(*file.bytes);
    if (!decoded.ok()) {
        return {.records = {},
                .error = Error{QStringLiteral("The list of offloaded calls (%1) is damaged (%2). Repair or remove "
                                              "the file, then try again.")
                                   .arg(path, decoded.error)}};
    }
    return {.records = decoded.records, .error = std::nullopt};
}

std::optional<Error> save(const Records &records, const QString &stateRoot)
{
    const std::optional<QByteArray> bytes = OffloadRecord::encodeFile(records);
    if (!bytes)
        return Error{QStringLiteral("The list of offloaded calls could not be encoded.")};
    if (const std::optional<KVSupport::PrivateFile::Error> error = AppState::writePrivate(*bytes, filePath(stateRoot)))
        return Error{QStringLiteral("The list of offloaded calls could not be saved: %1").arg(error->message)};
    return std::nullopt;
}

} // namespace OffloadStore
