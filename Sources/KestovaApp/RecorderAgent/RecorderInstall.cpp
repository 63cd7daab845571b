#include "RecorderAgent/RecorderInstall.h"

#include "FullDisk.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "SaveFile.h"
#include "State/FileTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>

namespace RecorderInstall {

namespace {

std::optional<QByteArray> sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

// Removes the staging folder however the install ends.
struct StagingFolder
{
    QString path;
    ~StagingFolder() { QDir(path).removeRecursively(); }
};

// A copy that found no room says so as every full disk is told, naming the
// folder the recorder is installed in: the staging folder inside it is
// gone when the user reads this.
InstallError copyFailed(bool diskFull, const QString &reason, const QString &folder)
{
    return InstallError{QStringLiteral("copy failed: ") + (diskFull ? KVSupport::FullDisk::sentence(folder) : reason)};
}

} // namespace

QString versionFile(const QString &stableCopy)
{
    return stableCopy + QStringLiteral("/version");
}

std::optional<QString> buildIdentity(const Source &recorder)
{
    const std::optional<QByteArray> hash = sha256(recorder.executable);
    if (!hash)
        return std::nullopt;
    const QString version = recorder.version.isEmpty() ? QStringLiteral("?") : recorder.version;
    return version + u'|' + QString::fromLatin1(*hash);
}

Source stableSource(const QString &stableCopy)
{
    Source source;
    source.executable = stableCopy + u'/' + executableName;
    QFile file(versionFile(stableCopy));
    if (file.open(QIODevice::ReadOnly))
        source.version = QString::fromUtf8(file.readAll()).trimmed();
    return source;
}

bool needsCopy(const Source &source, const QString &stableCopy)
{
    const std::optional<QString> wanted = buildIdentity(source);
    if (!wanted)
        return false;
    const std::optional<QString> installed = buildIdentity(stableSource(stableCopy));
    return !installed || *installed != *wanted;
}

std::optional<InstallError> installCopy(const Source &source, const QString &stableCopy)
{
    const QFileInfo stableInfo(stableCopy);
    const QString folder = stableInfo.absolutePath();
    if (!QDir().mkpath(folder))
        return InstallError{QStringLiteral("couldn't create ") + folder};

    const StagingFolder staging{folder + QStringLiteral("/.staging-") +
                                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()};
    const QString staged = staging.path + u'/' + stableInfo.fileName();
    if (!QDir().mkpath(staged))
        return InstallError{QStringLiteral("couldn't create ") + staged};

    const std::optional<QByteArray> sourceHash = sha256(source.executable);
    if (!sourceHash)
        return InstallError{QStringLiteral("copy failed: couldn't read ") + source.executable};
    const QString stagedExecutable = staged + u'/' + executableName;
    // The file itself where the application ships a link to it.
    const QString original = QFileInfo(source.executable).canonicalFilePath();
    if (const std::optional<FileTree::Error> failure = FileTree::copy(original, stagedExecutable))
        return copyFailed(failure->code == ENOSPC, failure->message, folder);
    QFile::setPermissions(stagedExecutable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (const auto failure = KVSupport::SaveFile::write(versionFile(staged), source.version.toUtf8()))
        return copyFailed(failure->error == QFileDevice::ResourceError, failure->message, folder);

    if (sha256(stagedExecutable) != sourceHash)
        return InstallError{QStringLiteral("signature check failed: the copied recorder differs from ") +
                            source.executable};

    if (stableInfo.exists() && !QDir(stableCopy).removeRecursively())
        return InstallError{QStringLiteral("couldn't remove the previous copy at ") + stableCopy};
    if (!QDir().rename(staged, stableCopy))
        return InstallError{QStringLiteral("couldn't move the new copy to ") + stableCopy};

    qCInfo(lcRecorderControl).noquote()
        << QStringLiteral("Recorder: installed %1 at %2")
               .arg(buildIdentity(stableSource(stableCopy)).value_or(QStringLiteral("?")), stableCopy);
    return std::nullopt;
}

} // namespace RecorderInstall
