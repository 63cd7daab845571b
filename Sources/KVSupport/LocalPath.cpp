#include "LocalPath.h"

#include <dirent.h>
#include <sys/stat.h>

namespace KVSupport::LocalPath {

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 (RFC 3629:
// no overlong forms, no surrogates, nothing above U+10FFFF).
qsizetype sequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    const qsizetype left = bytes.size() - at;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(byte(at + 1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(byte(at + 1)) || !isContinuation(byte(at + 2)))
            return 0;
        if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(byte(at + 1)) || !isContinuation(byte(at + 2)) || !isContinuation(byte(at + 3)))
            return 0;
        if ((lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString fromNative(const QByteArray &bytes)
{
    QString path;
    path.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = sequenceLength(bytes, at);
        if (length == 0) {
            path.append(QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[at]))));
            ++at;
        } else {
            path.append(QString::fromUtf8(bytes.constData() + at, length));
            at += length;
        }
    }
    return path;
}

QByteArray toNative(const QString &path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0; // of the text not yet converted
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (unit < escapeBase + 0x80 || unit > escapeBase + 0xFF)
            continue;
        if (i > 0 && path[i - 1].isHighSurrogate())
            continue; // the second half of a pair
        bytes.append(QStringView(path).mid(start, i - start).toUtf8());
        bytes.append(static_cast<char>(unit - escapeBase));
        start = i + 1;
    }
    bytes.append(QStringView(path).mid(start).toUtf8());
    return bytes;
}

QString fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString shown(const QString &path)
{
    return QString::fromUtf8(toNative(path));
}

std::optional<QStringList> names(const QString &folder)
{
    DIR *const dir = ::opendir(toNative(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList list;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            list.append(fromNative(name));
    }
    ::closedir(dir);
    return list;
}

std::optional<Status> status(const QString &path, Links links)
{
    struct stat info
    {
    };
    const QByteArray native = toNative(path);
    if ((links == Links::Follow ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
        return std::nullopt;
    return Status{
        .regularFile = S_ISREG(info.st_mode),
        .symlink = S_ISLNK(info.st_mode),
        .sizeBytes = qint64(info.st_size),
        .modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
    };
}

} // namespace KVSupport::LocalPath
