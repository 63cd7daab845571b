#include "ReleaseArchive.h"

#include "Descriptor.h"
#include "FileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ReleaseArchive {

namespace {

using Archive = std::unique_ptr<archive, int (*)(archive *)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

constexpr size_t blockBytes = 1024 * 1024;
constexpr int specialBits = S_ISUID | S_ISGID | S_ISVTX;

QString quoted(const QString &path)
{
    return u'"' + path + u'"';
}

QString archiveError(archive *a, const char *fallback)
{
    const char *text = archive_error_string(a);
    return QString::fromUtf8(text ? text : fallback);
}

// The entry's name without a leading "./" or a trailing "/".
QString entryPath(archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    QString path = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
    while (path.startsWith(QStringLiteral("./")))
        path.remove(0, 2);
    while (path.endsWith(u'/') && path.size() > 1)
        path.chop(1);
    return path;
}

// Whether a link at `path` pointing at `target` stays inside the top folder
// it belongs to, read without the disk (no link on the way is followed, as
// no write goes through a link).
bool linkStaysInside(const QString &path, const QString &target)
{
    if (target.isEmpty() || target.startsWith(u'/'))
        return false;
    QStringList resolved = path.split(u'/');
    resolved.removeLast();
    for (const QString &part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
        } else {
            resolved.append(part);
        }
    }
    return !resolved.isEmpty() && resolved.first() == path.section(u'/', 0, 0);
}

class Extraction
{
public:
    Extraction(const QString &destination, const Limits &limits) : m_destination(destination), m_limits(limits) {}

    std::optional<QString> run(const QString &path)
    {
        const Archive in(archive_read_new(), archive_read_free);
        const Archive out(archive_write_disk_new(), archive_write_free);
        if (!in || !out)
            return QStringLiteral("out of memory");
        archive_read_support_format_tar(in.get());
        archive_read_support_filter_zstd(in.get());
        archive_read_support_filter_xz(in.get());
        // No owners are restored. The archived names are checked for ".." and
        // absolute paths below, before the destination makes them absolute.
        archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                      ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                      ARCHIVE_EXTRACT_SECURE_NODOTDOT);
        if (archive_read_open_filename(in.get(), QFile::encodeName(path).constData(), blockBytes) != ARCHIVE_OK) {
            if (QFileInfo(path).isReadable()) // read, but no format bid for it
                return notCompressedTar() + QStringLiteral(" (") + archiveError(in.get(), "unreadable") + u')';
            return archiveError(in.get(), "cannot open the file");
        }

        for (int count = 0;; ++count) {
            archive_entry *entry = nullptr;
            const int status = archive_read_next_header(in.get(), &entry);
            if (status == ARCHIVE_EOF)
                return count == 0 ? std::optional(QStringLiteral("the archive is empty")) : finish(out.get());
            if (status < ARCHIVE_WARN && count == 0)
                return notCompressedTar() + QStringLiteral(" (") + archiveError(in.get(), "unreadable") + u')';
            if (status < ARCHIVE_WARN)
                return archiveError(in.get(), "unreadable entry");
            if (count == 0 && !isCompressedTar(in.get()))
                return notCompressedTar();
            if (count >= m_limits.entries)
                return QStringLiteral("more than %1 entries").arg(m_limits.entries);
            if (auto refusal = admit(entry))
                return refusal;
            if (auto error = write(in.get(), out.get(), entry))
                return error;
        }
    }

private:
    static QString notCompressedTar() { return QStringLiteral("not a tar archive compressed with zstd or xz"); }

    static bool isCompressedTar(archive *in)
    {
        if ((archive_format(in) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR || archive_filter_count(in) != 2)
            return false;
        const int filter = archive_filter_code(in, 0);
        return filter == ARCHIVE_FILTER_ZSTD || filter == ARCHIVE_FILTER_XZ;
    }

    // The entry's shape, before anything of it reaches the disk.
    std::optional<QString> admit(archive_entry *entry)
    {
        const QString path = entryPath(entry);
        if (!FileList::isListablePath(path))
            return quoted(path) + QStringLiteral(" is not a plain relative path");
        if (m_paths.contains(path))
            return quoted(path) + QStringLiteral(" appears twice");
        m_paths.insert(path);
        for (qsizetype slash = path.indexOf(u'/'); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
            if (m_links.contains(path.left(slash)))
                return quoted(path) + QStringLiteral(" goes through the link ") + quoted(path.left(slash));
        }
        if (archive_entry_hardlink(entry))
            return quoted(path) + QStringLiteral(" is a hard link");
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return quoted(path) + QStringLiteral(" is not a file, folder or link");
        if (type != AE_IFLNK && (archive_entry_perm(entry) & specialBits) != 0)
            return quoted(path) + QStringLiteral(" has a setuid, setgid or sticky bit");
        if (type == AE_IFLNK) {
            const char *utf8 = archive_entry_symlink_utf8(entry);
            const QString target = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_symlink(entry));
            if (!linkStaysInside(path, target))
                return quoted(path) + QStringLiteral(" links outside its folder");
            m_links.insert(path);
        }
        if (type == AE_IFREG) {
            m_bytes += std::max<qint64>(0, archive_entry_size(entry));
            if (m_bytes > m_limits.bytes)
                return tooLarge();
        }
        archive_entry_set_pathname(entry, QFile::encodeName(m_destination + u'/' + path).constData());
        archive_entry_set_uid(entry, 0);
        archive_entry_set_gid(entry, 0);
        return std::nullopt;
    }

    std::optional<QString> write(archive *in, archive *out, archive_entry *entry)
    {
        const QString path = entryPath(entry);
        const qint64 declared = archive_entry_size(entry);
        if (archive_write_header(out, entry) != ARCHIVE_OK)
            return quoted(path) + QStringLiteral(": ") + archiveError(out, "cannot be written");
        qint64 written = 0;
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(in, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                return archiveError(in, "unreadable data");
            written += static_cast<qint64>(size);
            if (written > declared)
                return tooLarge();
            if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
                return quoted(path) + QStringLiteral(": ") + archiveError(out, "cannot be written");
        }
        if (archive_write_finish_entry(out) < ARCHIVE_WARN)
            return quoted(path) + QStringLiteral(": ") + archiveError(out, "cannot be written");
        return std::nullopt;
    }

    // Folders get their modes once their contents are in.
    static std::optional<QString> finish(archive *out)
    {
        if (archive_write_close(out) != ARCHIVE_OK)
            return archiveError(out, "cannot finish writing");
        return std::nullopt;
    }

    QString tooLarge() const { return QStringLiteral("more than %1 bytes").arg(m_limits.bytes); }

    const QString m_destination;
    const Limits m_limits;
    QSet<QString> m_paths;
    QSet<QString> m_links;
    qint64 m_bytes = 0;
};

// One entry of the folder being packed.
std::optional<QString> packEntry(archive *out, const QString &path, const QString &name)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(encoded.constData(), &info) != 0)
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    const Entry entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    archive_entry_set_perm(entry.get(), info.st_mode & 0777);
    archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, 0);
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    int fd = -1;
    if (S_ISDIR(info.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
    } else if (S_ISLNK(info.st_mode)) {
        QByteArray target(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(encoded.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0)
            return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        target.truncate(n);
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink_utf8(entry.get(), QFile::decodeName(target).toUtf8().constData());
    } else if (S_ISREG(info.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), info.st_size);
        fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    } else {
        return path + QStringLiteral(": not a file, folder or link");
    }
    const KVSupport::Descriptor file(fd);
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK)
        return archiveError(out, "cannot write an entry");
    if (file.get() >= 0) {
        QByteArray block(blockBytes, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(file.get(), block.data(), blockBytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            if (n == 0)
                break;
            if (archive_write_data(out, block.constData(), static_cast<size_t>(n)) != n)
                return archiveError(out, "cannot write data");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> extract(const QString &archive, const QString &destination, const Limits &limits)
{
    // The destination's own path holds no link, so that the secure-links
    // check only ever sees what the archive made.
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    if (canonical.isEmpty())
        return destination + QStringLiteral(": no such folder");
    return Extraction(canonical, limits).run(archive);
}

std::optional<QString> pack(const QString &folder, const QString &topName, const QString &archivePath,
                            Compression compression)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    paths.sort();

    const Archive out(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(out.get());
    if (compression == Compression::Zstd)
        archive_write_add_filter_zstd(out.get());
    else
        archive_write_add_filter_xz(out.get());
    if (archive_write_open_filename(out.get(), QFile::encodeName(archivePath).constData()) != ARCHIVE_OK)
        return archiveError(out.get(), "cannot create the archive");
    if (auto error = packEntry(out.get(), folder, topName))
        return error;
    for (const QString &path : paths) {
        if (auto error = packEntry(out.get(), folder + u'/' + path, topName + u'/' + path))
            return error;
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return archiveError(out.get(), "cannot finish the archive");
    return std::nullopt;
}

} // namespace ReleaseArchive
