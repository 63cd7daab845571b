#include "DamagedFile.h"

#include "NoReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcDamagedFile, "kestova.files")

namespace KVSupport::DamagedFile {

SetAside setAside(const QString &path, const QDateTime &now)
{
    const QString base =
        path + QStringLiteral(".damaged-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1;; ++attempt) {
        const QString target = attempt == 1 ? base : base + u'-' + QString::number(attempt);
        const int code = PrivateFile::renameNoReplace(from, QFile::encodeName(target));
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
