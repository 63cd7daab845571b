#include "FileList.h"

#include "Descriptor.h"
#include "FileDigest.h"
#include "JsonWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int specialBits = S_ISUID | S_ISGID | S_ISVTX;

QString typeName(FileList::Type type)
{
    switch (type) {
    case FileList::Type::Folder:
        return QStringLiteral("folder");
    case FileList::Type::File:
        return QStringLiteral("file");
    case FileList::Type::Link:
        return QStringLiteral("link");
    }
    return {};
}

QString systemError(const QString &path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

class Scanner
{
public:
    std::optional<QString> scanFolder(int dirFd, const QString &prefix)
    {
        DIR *dir = ::fdopendir(dirFd);
        if (!dir) {
            ::close(dirFd);
            return systemError(prefix.isEmpty() ? QStringLiteral(".") : prefix);
        }
        const std::unique_ptr<DIR, DirCloser> owner(dir);
        QStringList names;
        errno = 0;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(QFile::decodeName(name));
        }
        if (errno != 0)
            return systemError(prefix);
        for (const QString &name : names) {
            const QString path = prefix.isEmpty() ? name : prefix + u'/' + name;
            if (prefix.isEmpty() && (name == FileList::listName || name == FileList::signatureName))
                continue;
            if (auto error = scanEntry(::dirfd(dir), name, path))
                return error;
        }
        return std::nullopt;
    }

    FileList list;

private:
    std::optional<QString> scanEntry(int dirFd, const QString &name, const QString &path)
    {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat info
        {
        };
        if (::fstatat(dirFd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return systemError(path);
        FileList::Entry entry;
        entry.mode = static_cast<int>(info.st_mode & 07777);
        if (!S_ISLNK(info.st_mode) && (entry.mode & specialBits) != 0)
            return path + QStringLiteral(": setuid, setgid or sticky bit");
        if (S_ISDIR(info.st_mode)) {
            entry.type = FileList::Type::Folder;
            list.entries.insert(path, entry);
            const int child = ::openat(dirFd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                return systemError(path);
            return scanFolder(child, path);
        }
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
            const ssize_t n =
                ::readlinkat(dirFd, encoded.constData(), target.data(), static_cast<size_t>(target.size()));
            if (n < 0)
                return systemError(path);
            target.truncate(n);
            entry = FileList::Entry{.type = FileList::Type::Link, .target = QFile::decodeName(target)};
            list.entries.insert(path, entry);
            return std::nullopt;
        }
        if (!S_ISREG(info.st_mode))
            return path + QStringLiteral(": not a file, folder or link");
        const KVSupport::Descriptor file(::openat(dirFd, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0)
            return systemError(path);
        const std::optional<QByteArray> digest = FileDigest::sha256Hex(file.get());
        if (!digest)
            return systemError(path);
        entry.type = FileList::Type::File;
        entry.sha256 = *digest;
        entry.size = info.st_size;
        list.entries.insert(path, entry);
        return std::nullopt;
    }
};

} // namespace

bool FileList::isListablePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)))
        return false;
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

QByteArray FileList::encode() const
{
    QJsonObject files;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry &entry = it.value();
        QJsonObject object{{QStringLiteral("type"), typeName(entry.type)}};
        switch (entry.type) {
        case Type::File:
            object.insert(QStringLiteral("sha256"), QString::fromLatin1(entry.sha256));
            object.insert(QStringLiteral("size"), entry.size);
            object.insert(QStringLiteral("mode"), entry.mode);
            break;
        case Type::Folder:
            object.insert(QStringLiteral("mode"), entry.mode);
            break;
        case Type::Link:
            object.insert(QStringLiteral("target"), entry.target);
            break;
        }
        files.insert(it.key(), object);
    }
    return KVSupport::JsonWriter::write(QJsonObject{{QStringLiteral("files"), files}},
                                        KVSupport::JsonWriter::compact());
}

std::optional<FileList> FileList::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue files = document.object().value(QStringLiteral("files"));
    if (!files.isObject())
        return std::nullopt;
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    const auto mode = [](const QJsonObject &object) -> std::optional<int> {
        const QJsonValue value = object.value(QStringLiteral("mode"));
        const qint64 bits = value.toInteger(-1);
        if (!value.isDouble() || bits < 0 || bits > 0777)
            return std::nullopt;
        return static_cast<int>(bits);
    };
    FileList list;
    const QJsonObject object = files.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isListablePath(it.key()) || !it.value().isObject())
            return std::nullopt;
        const QJsonObject fields = it.value().toObject();
        const QString type = fields.value(QStringLiteral("type")).toString();
        Entry entry;
        if (type == QStringLiteral("file")) {
            const QString digest = fields.value(QStringLiteral("sha256")).toString();
            const QJsonValue size = fields.value(QStringLiteral("size"));
            const std::optional<int> bits = mode(fields);
            if (!hex.match(digest).hasMatch() || !size.isDouble() || size.toInteger(-1) < 0 || !bits)
                return std::nullopt;
            entry = {.type = Type::File, .mode = *bits, .sha256 = digest.toLatin1(), .size = size.toInteger()};
        } else if (type == QStringLiteral("folder")) {
            const std::optional<int> bits = mode(fields);
            if (!bits)
                return std::nullopt;
            entry = {.type = Type::Folder, .mode = *bits};
        } else if (type == QStringLiteral("link")) {
            const QString target = fields.value(QStringLiteral("target")).toString();
            if (target.isEmpty())
                return std::nullopt;
            entry = {.type = Type::Link, .target = target};
        } else {
            return std::nullopt;
        }
        list.entries.insert(it.key(), entry);
    }
    return list;
}

std::variant<FileList, QString> FileList::scan(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return systemError(folder);
    Scanner scanner;
    if (auto error = scanner.scanFolder(fd, QString()))
        return *error;
    return std::move(scanner.list);
}

std::optional<QString> FileList::difference(const FileList &listed, const FileList &found)
{
    auto a = listed.entries.cbegin();
    auto b = found.entries.cbegin();
    while (a != listed.entries.cend() || b != found.entries.cend()) {
        if (b == found.entries.cend() || (a != listed.entries.cend() && a.key() < b.key()))
            return QStringLiteral("missing: ") + a.key();
        if (a == listed.entries.cend() || b.key() < a.key())
            return QStringLiteral("extra: ") + b.key();
        if (a.value() != b.value())
            return QStringLiteral("changed: ") + a.key();
        ++a;
        ++b;
    }
    return std::nullopt;
}
