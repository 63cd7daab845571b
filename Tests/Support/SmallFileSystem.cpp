#include "SmallFileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

QString systemError(const char *what)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SmallFileSystem::SmallFileSystem(const QString &folder, qint64 bytes, std::optional<qint64> inodes) : m_folder(folder)
{
    // Private before anything is mounted, so that no mount reaches the
    // namespace this one was copied from.
    if (::unshare(CLONE_NEWNS) != 0) {
        m_unavailable = systemError("unshare");
        return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_unavailable = systemError("making / private");
        return;
    }
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (inodes)
        options += ",nr_inodes=" + QByteArray::number(*inodes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        m_unavailable = systemError("mount");
}

SmallFileSystem::~SmallFileSystem()
{
    if (!m_unavailable)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool fillDisk(const QString &path)
{
    QFile filler(path);
    // Unbuffered: each write is the system's, and stops where the room does.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    for (const qsizetype chunk : {qsizetype(1) << 20, qsizetype(4096), qsizetype(1)}) {
        const QByteArray bytes(chunk, 'x');
        while (filler.write(bytes) == chunk) {
        }
        filler.unsetError();
    }
    filler.close();
    return QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable() == 0;
}
