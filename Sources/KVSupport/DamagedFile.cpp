#include "DamagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDamagedFile, "kestova.files")

namespace KVSupport::DamagedFile {

namespace {

// rename() that fails with EEXIST instead of replacing `to`.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int code = errno;
        ::unlink(to.constData());
        return code;
    }
    return 0;
}

} // namespace

SetAside setAside(const QString &path, const QDateTime &now)
{
    const QString base =
        path + QStringLiteral(".damaged-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1;; ++attempt) {
        const QString target = attempt == 1 ? base : base + u'-' + QString::number(attempt);
        const int code = renameNoReplace(from, QFile::encodeName(target));
        if (code == 0) {
            qCWarning(lcDamagedFile).noquote()
                << QStringLiteral("Set aside the damaged file %1 as %2").arg(path, QFileInfo(target).fileName());
            return SetAside{.path = target, .error = std::nullopt};
        }
        if (code != EEXIST) {
            const QString message = QStringLiteral("%1: couldn't set the damaged file aside: %2")
                                        .arg(path, QString::fromLocal8Bit(std::strerror(code)));
            qCWarning(lcDamagedFile).noquote() << message;
            return SetAside{.path = {}, .error = PrivateFile::Error{.code = code, .message = message}};
        }
    }
}

QString unreadableSentence(const QString &fileName)
{
    return QStringLiteral("%1 can't be read; fix or remove it.").arg(fileName);
}

} // namespace KVSupport::DamagedFile
