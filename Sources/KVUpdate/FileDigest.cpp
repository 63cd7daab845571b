#include "FileDigest.h"

#include "Descriptor.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FileDigest {

std::optional<QByteArray> sha256Hex(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return hash.result().toHex();
        hash.addData(QByteArrayView(block.constData(), n));
    }
}

std::variant<QByteArray, QString> sha256Hex(const QString &path)
{
    const KVSupport::Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    const std::optional<QByteArray> digest = file.get() >= 0 ? sha256Hex(file.get()) : std::nullopt;
    if (!digest)
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return *digest;
}

} // namespace FileDigest
