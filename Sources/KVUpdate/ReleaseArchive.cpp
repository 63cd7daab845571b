#include "ReleaseArchive.h"

#include "Descriptor.h"
#include "FileList.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace ReleaseArchive {

namespace {

using AppUpdate::Failure;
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

QString linkTarget(archive_entry *entry)
{
    const char *utf8 = archive_entry_symlink_utf8(entry);
    return utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_symlink(entry));
}

// What an entry's header says, in the signed list's terms (a file's digest
// is left empty: only the written file can be hashed).
FileList::Entry entryOf(archive_entry *entry)
{
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        return {.type = FileList::Type::Folder, .mode = int(archive_entry_perm(entry) & 0777)};
    case AE_IFLNK:
        return {.type = FileList::Type::Link, .target = linkTarget(entry)};
    default:
        return {.type = FileList::Type::File,
                .mode = int(archive_entry_perm(entry) & 0777),
                .size = std::max<qint64>(0, archive_entry_size(entry))};
    }
}

// The signed list and its signature are read whole; no real list comes
// near this.
constexpr qint64 listLimit = 16 * 1024 * 1024;

class Extraction
{
public:
    Extraction(const QString &destination, const QByteArray &trustedKey, const Limits &limits)
        : m_destination(destination), m_key(trustedKey), m_limits(limits)
    {
    }

    // Two passes: the first reads every header and the signed list and
    // writes nothing; only an archive whose every entry the list names
    // exactly, signed by the trusted key, is written by the second.
    std::optional<Failure> run(const QString &path)
    {
        if (auto failure = survey(path))
            return failure;
        if (auto failure = checkAgainstList())
            return failure;
        return write(path);
    }

private:
    static Failure refused(const QString &why) { return Failure::mountFailed(why); }
    static QString notCompressedTar() { return QStringLiteral("not a tar archive compressed with zstd or xz"); }

    static bool isCompressedTar(archive *in)
    {
        if ((archive_format(in) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR || archive_filter_count(in) != 2)
            return false;
        const int filter = archive_filter_code(in, 0);
        return filter == ARCHIVE_FILTER_ZSTD || filter == ARCHIVE_FILTER_XZ;
    }

    static std::variant<Archive, Failure> open(const QString &path)
    {
        Archive in(archive_read_new(), archive_read_free);
        if (!in)
            return refused(QStringLiteral("out of memory"));
        archive_read_support_format_tar(in.get());
        archive_read_support_filter_zstd(in.get());
        archive_read_support_filter_xz(in.get());
        if (archive_read_open_filename(in.get(), QFile::encodeName(path).constData(), blockBytes) != ARCHIVE_OK) {
            if (QFileInfo(path).isReadable()) // read, but no format bid for it
                return refused(notCompressedTar() + QStringLiteral(" (") + archiveError(in.get(), "unreadable") + u')');
            return refused(archiveError(in.get(), "cannot open the file"));
        }
        return in;
    }

    // The next header; nothing at the end; a failure for an unreadable one.
    static std::variant<archive_entry *, Failure> next(archive *in, int count)
    {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(in, &entry);
        if (status == ARCHIVE_EOF)
            return static_cast<archive_entry *>(nullptr);
        if (status < ARCHIVE_WARN && count == 0)
            return refused(notCompressedTar() + QStringLiteral(" (") + archiveError(in, "unreadable") + u')');
        if (status < ARCHIVE_WARN)
            return refused(archiveError(in, "unreadable entry"));
        if (count == 0 && !isCompressedTar(in))
            return refused(notCompressedTar());
        return entry;
    }

    // Hands the archive's entries, in order, to `step` (which may read the
    // entry's data); after the last, the outcome is `atEnd`'s, given how
    // many there were. The first failure ends the walk.
    template <typename Step, typename End> static std::optional<Failure> walk(const QString &path, Step step, End atEnd)
    {
        std::variant<Archive, Failure> opened = open(path);
        if (const Failure *failure = std::get_if<Failure>(&opened))
            return *failure;
        archive *in = std::get<Archive>(opened).get();
        for (int count = 0;; ++count) {
            const std::variant<archive_entry *, Failure> read = next(in, count);
            if (const Failure *failure = std::get_if<Failure>(&read))
                return *failure;
            archive_entry *entry = std::get<archive_entry *>(read);
            if (!entry)
                return atEnd(count);
            if (std::optional<Failure> failure = step(in, entry, count))
                return failure;
        }
    }

    // First pass: every header's shape and the list, nothing written.
    std::optional<Failure> survey(const QString &path)
    {
        const auto step = [this](archive *in, archive_entry *entry, int count) -> std::optional<Failure> {
            if (count >= m_limits.entries)
                return refused(QStringLiteral("more than %1 entries").arg(m_limits.entries));
            if (auto refusal = admit(entry))
                return refused(*refusal);
            const QString name = entryPath(entry);
            if (name == m_top + u'/' + FileList::listName || name == m_top + u'/' + FileList::signatureName)
                return readWhole(in, entry, name == m_top + u'/' + FileList::listName ? m_list : m_sig);
            return std::nullopt;
        };
        return walk(path, step, [this](int count) {
            return count == 0 ? std::optional(refused(QStringLiteral("the archive is empty"))) : linksStayInside();
        });
    }

    // The entry's shape, before anything of it reaches the disk.
    std::optional<QString> admit(archive_entry *entry)
    {
        const QString path = entryPath(entry);
        if (!FileList::isListablePath(path))
            return quoted(path) + QStringLiteral(" is not a plain relative path");
        if (m_found.contains(path))
            return quoted(path) + QStringLiteral(" appears twice");
        const QString top = path.section(u'/', 0, 0);
        if (m_top.isEmpty())
            m_top = top;
        else if (top != m_top)
            return quoted(path) + QStringLiteral(" is outside the folder ") + quoted(m_top);
        if (archive_entry_hardlink(entry))
            return quoted(path) + QStringLiteral(" is a hard link");
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return quoted(path) + QStringLiteral(" is not a file, folder or link");
        if (type != AE_IFLNK && (archive_entry_perm(entry) & specialBits) != 0)
            return quoted(path) + QStringLiteral(" has a setuid, setgid or sticky bit");
        if (type == AE_IFLNK && resolve(path, linkTarget(entry), 0).isEmpty())
            return quoted(path) + QStringLiteral(" links outside its folder");
        const FileList::Entry found = entryOf(entry);
        m_bytes += found.size;
        if (m_bytes > m_limits.bytes)
            return tooLarge();
        m_found.insert(path, found);
        return std::nullopt;
    }

    // Where the link at `path` pointing at `target` ends, as parts from the
    // top folder, following the archive's links met on the way; empty
    // when that is outside the top folder or too many links deep.
    QStringList resolve(const QString &path, const QString &target, int depth) const
    {
        if (target.isEmpty() || target.startsWith(u'/') || depth > 40)
            return {};
        QStringList resolved = path.split(u'/');
        resolved.removeLast();
        for (const QString &part : target.split(u'/', Qt::SkipEmptyParts)) {
            if (part == QStringLiteral("."))
                continue;
            if (part == QStringLiteral("..")) {
                if (resolved.size() <= 1)
                    return {};
                resolved.removeLast();
                continue;
            }
            resolved.append(part);
            const FileList::Entry entry = m_found.value(resolved.join(u'/'));
            if (entry.type == FileList::Type::Link && !entry.target.isEmpty()) {
                resolved = resolve(resolved.join(u'/'), entry.target, depth + 1);
                if (resolved.isEmpty())
                    return {};
            }
        }
        return resolved.isEmpty() || resolved.first() != m_top ? QStringList() : resolved;
    }

    // Once every header is known: no entry below a link, and every link,
    // followed through the others (whichever came first), inside.
    std::optional<Failure> linksStayInside() const
    {
        for (auto it = m_found.cbegin(); it != m_found.cend(); ++it) {
            const QString &path = it.key();
            for (qsizetype slash = path.indexOf(u'/'); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
                if (m_found.value(path.left(slash)).type == FileList::Type::Link)
                    return refused(quoted(path) + QStringLiteral(" goes through the link ") + quoted(path.left(slash)));
            }
            if (it->type == FileList::Type::Link && resolve(path, it->target, 0).isEmpty())
                return refused(quoted(path) + QStringLiteral(" links outside its folder"));
        }
        return std::nullopt;
    }

    std::optional<Failure> readWhole(archive *in, archive_entry *entry, QByteArray &bytes)
    {
        const QString path = entryPath(entry);
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_size(entry) > listLimit)
            return Failure::signatureInvalid(quoted(path) + QStringLiteral(" is not a file list"));
        bytes.clear();
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(in, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                return std::nullopt;
            if (status < ARCHIVE_WARN)
                return refused(archiveError(in, "unreadable data"));
            if (offset != bytes.size() || bytes.size() + qint64(size) > listLimit)
                return Failure::signatureInvalid(quoted(path) + QStringLiteral(" is not a file list"));
            bytes.append(static_cast<const char *>(block), qsizetype(size));
        }
    }

    // The signed list names the top folder's entries exactly as the
    // headers do; then the list is what the second pass may write.
    std::optional<Failure> checkAgainstList()
    {
        if (m_list.isNull() || m_sig.isNull())
            return Failure::signatureInvalid(QStringLiteral("unreadable"));
        std::variant<FileList, Failure> listed = ProgramFolder::signedList(m_sig, m_list, m_key);
        if (const Failure *failure = std::get_if<Failure>(&listed))
            return *failure;
        const FileList &list = std::get<FileList>(listed);
        FileList found;
        const QString prefix = m_top + u'/';
        for (auto it = m_found.cbegin(); it != m_found.cend(); ++it) {
            if (it.key() == m_top) {
                if (it->type != FileList::Type::Folder)
                    return refused(quoted(m_top) + QStringLiteral(" is not a folder"));
                continue;
            }
            const QString path = it.key().mid(prefix.size());
            if (path == FileList::listName || path == FileList::signatureName)
                continue;
            FileList::Entry entry = *it;
            entry.sha256 = list.entries.value(path).sha256; // the file's bytes are checked once written
            found.entries.insert(path, entry);
        }
        if (const std::optional<QString> difference = FileList::difference(list, found))
            return Failure::signatureInvalid(*difference);
        return std::nullopt;
    }

    // Second pass: exactly what the first found, and no byte more.
    std::optional<Failure> write(const QString &path)
    {
        const Archive out(archive_write_disk_new(), archive_write_free);
        if (!out)
            return refused(QStringLiteral("out of memory"));
        // No owners are restored. The names were checked for ".." and
        // absolute paths before the destination makes them absolute.
        // Folders are made owner rwx and get their own modes at the end.
        archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                      ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                      ARCHIVE_EXTRACT_SECURE_NODOTDOT);
        QSet<QString> written;
        const auto step = [&](archive *in, archive_entry *entry, int) -> std::optional<Failure> {
            const QString name = entryPath(entry);
            const auto found = m_found.constFind(name);
            if (found == m_found.cend() || written.contains(name) || entryOf(entry) != *found ||
                archive_entry_hardlink(entry))
                return refused(QStringLiteral("the archive changed while it was read"));
            written.insert(name);
            archive_entry_set_pathname(entry, QFile::encodeName(m_destination + u'/' + name).constData());
            archive_entry_set_uid(entry, 0);
            archive_entry_set_gid(entry, 0);
            if (auto error = copy(in, out.get(), entry, name))
                return refused(*error);
            return std::nullopt;
        };
        return walk(path, step, [&](int) { return finish(out.get()); });
    }

    std::optional<QString> copy(archive *in, archive *out, archive_entry *entry, const QString &path)
    {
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
    static std::optional<Failure> finish(archive *out)
    {
        if (archive_write_close(out) != ARCHIVE_OK)
            return refused(archiveError(out, "cannot finish writing"));
        return std::nullopt;
    }

    QString tooLarge() const { return QStringLiteral("more than %1 bytes").arg(m_limits.bytes); }

    const QString m_destination;
    const QByteArray m_key;
    const Limits m_limits;
    QString m_top;
    QMap<QString, FileList::Entry> m_found; // every entry by its archived path
    QByteArray m_list;
    QByteArray m_sig;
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

std::optional<Failure> extract(const QString &archive, const QString &destination, const QByteArray &trustedKey,
                               const Limits &limits)
{
    // The destination's own path holds no link, so that the secure-links
    // check only ever sees what the archive made.
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    if (canonical.isEmpty())
        return Failure::mountFailed(destination + QStringLiteral(": no such folder"));
    return Extraction(canonical, trustedKey, limits).run(archive);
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
