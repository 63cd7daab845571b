#include "Library/RecordingTrash.h"

#include "Library/OffloadStore.h"

#include "PictureKey.h"
#include "PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Something is there, a dangling link included.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString posixSentence(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Makes `folder` (and its parents) private when it is not there yet; an
// existing folder is left as the user has it.
std::optional<QString> makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return std::nullopt;
    if (const auto error = KVSupport::PrivateFile::ensureDir(folder))
        return error->message;
    return std::nullopt;
}

// Moves the symbolic link at `path` itself (never what it points to) into
// the home Trash at `trash`, with the .trashinfo record that lets the file
// manager put it back. A dangling link cannot go through QFile, which asks
// whether the target exists first.
std::optional<QString> moveLinkToTrash(const QString &path, const QString &trash)
{
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    for (const QString &folder : {files, info}) {
        if (auto error = makeFolder(folder))
            return error;
    }

    const QFileInfo link(path);
    const QString original = QDir::cleanPath(link.absoluteFilePath());
    // The record is made first and exclusively: it claims the name.
    QString name;
    QFile record;
    for (int attempt = 1;; ++attempt) {
        name = attempt == 1 ? link.fileName() : link.fileName() + u'.' + QString::number(attempt);
        record.setFileName(info + u'/' + name + QStringLiteral(".trashinfo"));
        if (QFileInfo(files + u'/' + name).exists() || QFileInfo(files + u'/' + name).isSymLink())
            continue;
        if (record.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (record.exists())
            continue;
        return record.errorString();
    }
    const QByteArray text = QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(original, "/") +
                            QByteArrayLiteral("\nDeletionDate=") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
                            '\n';
    if (record.write(text) != text.size() || !record.flush()) {
        const QString error = record.errorString();
        record.remove();
        return error;
    }
    record.close();

    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(files + u'/' + name);
    if (::rename(from.constData(), to.constData()) == 0)
        return std::nullopt;
    int code = errno;
    if (code == EXDEV) {
        // Another file system: a link is moved by making it anew.
        std::array<char, 4096> buffer{};
        const ssize_t length = ::readlink(from.constData(), buffer.data(), buffer.size() - 1);
        if (length >= 0 && ::symlink(buffer.data(), to.constData()) == 0) {
            if (::unlink(from.constData()) == 0)
                return std::nullopt;
            code = errno;
            ::unlink(to.constData());
        } else {
            code = errno;
        }
    }
    record.remove();
    return posixSentence(code);
}

QString sidecarPath(const QString &mediaPath)
{
    const QFileInfo media(mediaPath);
    return media.path() + u'/' + media.completeBaseName() + QStringLiteral(".json");
}

} // namespace

namespace RecordingTrash {

std::optional<QString> moveItem(const QString &path)
{
    // Without its data home Qt finds no home Trash and falls back to the
    // working folder: the user's file would land somewhere no file manager
    // looks. The data home is the user's to have; make it.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (auto error = makeFolder(dataHome))
        return error;
    if (QFileInfo(path).isSymLink())
        return moveLinkToTrash(path, dataHome + QStringLiteral("/Trash"));
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return file.errorString();
}

std::optional<Error> moveToTrash(const Recording &recording, Scope scope, const Folders &folders)
{
    if (recording.status.callUnderWay())
        return Error{QStringLiteral("This call is still being recorded.")};
    // The stem names folders below; a value that did not come from a scan
    // must not reach outside them.
    if (!Recording::isSafeStem(recording.stem))
        return Error{QStringLiteral("This recording cannot be moved to the Trash.")};

    QStringList targets{recording.url, sidecarPath(recording.url)};
    if (scope == Scope::WithDerived) {
        targets << folders.workspace + QStringLiteral("/jobs/") + recording.stem
                << folders.workspace + QStringLiteral("/output/") + recording.stem
                << folders.thumbs + u'/' + PictureKey::of(recording.stem) + QStringLiteral(".jpg");
    }
    for (const QString &target : std::as_const(targets)) {
        if (!present(target))
            continue;
        if (std::optional<QString> failure = moveItem(target))
            return Error{*failure};
    }

    if (scope == Scope::WithDerived) {
        // A file that cannot be read or decoded counts as holding no record
        // and is left as it is.
        OffloadStore::Editable offloads = OffloadStore::loadForChange(folders.state);
        if (!offloads.error && offloads.records.remove(recording.stem) > 0)
            OffloadStore::save(offloads.records, folders.state);
        const QString still =
            folders.state + QStringLiteral("/stills/") + PictureKey::of(recording.stem) + QStringLiteral(".jpg");
        if (present(still))
            moveItem(still); // a still that stays behind is harmless
    }
    return std::nullopt;
}

} // namespace RecordingTrash
