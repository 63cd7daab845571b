#include "Updates/LiveUpdateEngine.h"

#include "Descriptor.h"
#include "DetachedLaunch.h"
#include "FileDigest.h"
#include "FolderTree.h"
#include "InstallHelper.h"
#include "Net/HttpClient.h"
#include "PrivateFile.h"
#include "ProgramFolder.h"
#include "ReleaseArchive.h"
#include "State/AppConfig.h"
#include "State/AppVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUuid>

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "kestova.update")

using AppUpdate::Failure;

// Nothing announced: no archive is larger than what extraction accepts.
constexpr qint64 unannouncedLimit = qint64(4) * 1024 * 1024 * 1024;

QString stateHome()
{
    const QString home = qEnvironmentVariable("XDG_STATE_HOME");
    return home.isEmpty() || QDir::isRelativePath(home) ? QDir::homePath() + QStringLiteral("/.local/state") : home;
}

// The program folder in an extracted archive: the one named like ours, or
// the only folder there is.
std::optional<QString> findApp(const QString &extracted)
{
    const QDir folder(extracted);
    if (QFileInfo(folder.filePath(AppUpdate::appName)).isDir())
        return folder.filePath(AppUpdate::appName);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.size() == 1 && entries.first().isDir() && !entries.first().isSymLink())
        return entries.first().filePath();
    return std::nullopt;
}

// Removes what an update left; what can't be removed is logged, as it
// would otherwise stay unnoticed.
void removeTree(const QString &path)
{
    if (const std::optional<QString> error = FolderTree::remove(path))
        qCWarning(lcUpdate).noquote() << "could not remove" << path << u'(' + *error + u')';
}

std::optional<Failure> checkProgram(const QString &folder, const QString &version, const QByteArray &key)
{
    if (std::optional<Failure> failure = ProgramFolder::checkInfo(folder, version))
        return failure;
    return ProgramFolder::checkSignature(folder, key);
}

} // namespace

LiveUpdateEngine::Config LiveUpdateEngine::standard(HttpClient &http, const QString &applicationDir)
{
    return Config{
        .http = &http,
        .updateURL = AppConfig::shared().updateURL,
        .hosts = TrustedURL::hosts(),
        .key = AppUpdate::pinnedKey(),
        .currentVersion = AppVersion::current(),
        .programFolder = QFileInfo(applicationDir).absolutePath(),
        .downloadFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/Kestova Content System/kv-update-dl"),
        .helper = applicationDir + QStringLiteral("/kestova-update-helper"),
        .log = stateHome() + QStringLiteral("/Kestova/update.log"),
        .pid = QCoreApplication::applicationPid(),
    };
}

LiveUpdateEngine::LiveUpdateEngine(Config config) : m_config(std::move(config)) {}

bool LiveUpdateEngine::isWritable(const QString &folder) const
{
    if (m_config.writable)
        return m_config.writable(folder);
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

bool LiveUpdateEngine::canReplaceProgram() const
{
    const QString parent = QFileInfo(m_config.programFolder).absolutePath();
    return isWritable(parent) && (!QFileInfo::exists(m_config.programFolder) || isWritable(m_config.programFolder));
}

QString LiveUpdateEngine::stagingFolder(const QString &version) const
{
    return QFileInfo(m_config.programFolder).absolutePath() + QStringLiteral("/.kv-update/") + version;
}

Updates::CheckResult LiveUpdateEngine::check()
{
    const Updates::CheckResult result =
        Updates::check(*m_config.http, m_config.updateURL, m_config.hosts, m_config.currentVersion);
    std::optional<QString> failure;
    if (result.outcome == Updates::CheckResult::Outcome::Failed)
        failure = result.reason;
    // A check that fails as the last one did is not logged again: at the
    // first start the start's check and the updates step's come one after
    // the other, and an offline copy would log every six hours.
    const std::lock_guard lock(m_checks);
    if (failure && failure != m_lastFailure)
        qCInfo(lcUpdate) << "update check failed:" << *failure;
    m_lastFailure = failure;
    return result;
}

std::optional<Failure> LiveUpdateEngine::checkRunningCopy()
{
    if (ProgramFolder::isSigned(m_config.programFolder, m_config.key))
        return std::nullopt;
    return Failure::of(Failure::Kind::UnsignedCurrentApp);
}

std::variant<QString, Failure> LiveUpdateEngine::download(const AppUpdate::Release &release, const QUrl &from,
                                                          const std::function<void(double)> &progress)
{
    if (std::optional<KVSupport::PrivateFile::Error> error = KVSupport::PrivateFile::ensureDir(m_config.downloadFolder))
        return Failure::system(error->message);
    const QString suffix =
        from.path().endsWith(QStringLiteral(".tar.xz")) ? QStringLiteral(".tar.xz") : QStringLiteral(".tar.zst");
    const QString archive = m_config.downloadFolder + QStringLiteral("/Kestova-") + release.version + suffix;
    if (!AppUpdate::isTrustedDownloadHop(from, m_config.hosts))
        return Failure::untrustedURL(from.toString());

    const TrustedURL::Hosts hosts = m_config.hosts;
    const HttpClient::DownloadResult result = m_config.http->download({
        .url = from,
        .destination = archive,
        .allowHop = [hosts](const QUrl &url) { return AppUpdate::isTrustedDownloadHop(url, hosts); },
        .progress = progress,
        .idleSeconds = 60,
        .totalSeconds = 3600,
        .maxBytes = release.size ? *release.size : unannouncedLimit,
    });
    if (result.refusedHop)
        return Failure::untrustedURL(result.refusedHop->toString());
    if (result.tooLarge)
        return Failure::of(Failure::Kind::SizeMismatch);
    if (result.fileError)
        return Failure::system(*result.fileError);
    if (result.transportError)
        return Failure::system(result.transportError->text);
    if (result.status < 200 || result.status > 299)
        return Failure::http(result.status);
    return archive;
}

std::variant<QString, Failure> LiveUpdateEngine::prepare(const AppUpdate::Release &release, const QUrl &from,
                                                         const std::function<void(double)> &progress)
{
    const std::optional<QString> digest = release.validSHA256();
    if (!digest)
        return Failure::of(Failure::Kind::MissingChecksum);
    // The version names files and folders; a manifest's is checked when it
    // is read, this keeps every caller to the same rule.
    if (!AppUpdate::isSafeVersion(release.version))
        return Failure::stagingFailed(QStringLiteral("not a usable version: ") + release.version);
    if (!canReplaceProgram())
        return Failure::notWritable(QFileInfo(m_config.programFolder).absolutePath());

    const std::variant<QString, Failure> downloaded = download(release, from, progress);
    if (const Failure *failure = std::get_if<Failure>(&downloaded))
        return *failure;
    const QString archive = std::get<QString>(downloaded);
    const auto removeArchive = qScopeGuard([&] { QFile::remove(archive); });

    if (release.size && QFileInfo(archive).size() != *release.size)
        return Failure::of(Failure::Kind::SizeMismatch);
    const std::variant<QByteArray, QString> actual = FileDigest::sha256Hex(archive);
    if (const QString *error = std::get_if<QString>(&actual))
        return Failure::system(*error);
    if (QString::fromLatin1(std::get<QByteArray>(actual)) != *digest)
        return Failure::of(Failure::Kind::ChecksumMismatch);
    return unpack(archive, release.version);
}

std::variant<QString, Failure> LiveUpdateEngine::unpack(const QString &archive, const QString &version)
{
    const std::lock_guard lock(m_staging);
    m_stagedHere.insert(version);
    const QString updates = QFileInfo(m_config.programFolder).absolutePath() + QStringLiteral("/.kv-update");
    if (std::optional<KVSupport::PrivateFile::Error> error = KVSupport::PrivateFile::ensureDir(updates))
        return Failure::stagingFailed(error->message);
    const QString extracted =
        updates + u'/' + version + QStringLiteral(".extract-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(extracted))
        return Failure::stagingFailed(extracted + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    const auto removeExtracted = qScopeGuard([&] { removeTree(extracted); });

    if (std::optional<Failure> refusal = ReleaseArchive::extract(archive, extracted, m_config.key))
        return *refusal;
    const std::optional<QString> app = findApp(extracted);
    if (!app)
        return Failure::of(Failure::Kind::AppNotFound);
    if (std::optional<Failure> failure = checkProgram(*app, version, m_config.key))
        return *failure;

    const QString staging = stagingFolder(version);
    removeTree(staging);
    if (!QDir().mkdir(staging))
        return Failure::stagingFailed(staging + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    const QString staged = staging + u'/' + AppUpdate::appName;
    if (::rename(QFile::encodeName(*app).constData(), QFile::encodeName(staged).constData()) != 0) {
        const int error = errno;
        removeTree(staging);
        return Failure::stagingFailed(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (std::optional<Failure> failure = checkProgram(staged, version, m_config.key)) {
        removeTree(staging);
        return *failure;
    }
    return staged;
}

void LiveUpdateEngine::discard(const QString &staged)
{
    const QString versionFolder = QFileInfo(staged).absolutePath();
    removeTree(versionFolder);
    QDir().rmdir(QFileInfo(versionFolder).absolutePath());
}

void LiveUpdateEngine::removeLeftovers()
{
    const std::lock_guard lock(m_staging);
    const QString parent = QFileInfo(m_config.programFolder).absolutePath();
    const QString updates = parent + QStringLiteral("/.kv-update");
    const KVSupport::Descriptor held(
        ::open(QFile::encodeName(updates).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (held.get() >= 0 && ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
        qCInfo(lcUpdate) << "the update helper is at work: its folders stay";
        return;
    }
    const auto remove = [](const QString &path) {
        if (const std::optional<QString> error = FolderTree::remove(path))
            qCWarning(lcUpdate).noquote() << "could not remove the leftover" << path << u'(' + *error + u')';
        else
            qCInfo(lcUpdate).noquote() << "removed the leftover" << path;
    };
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (held.get() >= 0) {
        static const QRegularExpression extraction(QStringLiteral("^(.+)\\.extract-[0-9a-f-]+$"));
        for (const QString &name : QDir(updates).entryList(all)) {
            const QRegularExpressionMatch extracting = extraction.match(name);
            const QString version = extracting.hasMatch() ? extracting.captured(1) : name;
            if (!m_stagedHere.contains(version))
                remove(updates + u'/' + name);
        }
        QDir().rmdir(updates); // once nothing of this run waits there
    }
    const QString folderName = QFileInfo(m_config.programFolder).fileName();
    const QRegularExpression oldCopy(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(folderName) + QStringLiteral("\\.old-[0-9]+")));
    for (const QString &name : QDir(parent).entryList(all)) {
        if (oldCopy.match(name).hasMatch())
            remove(parent + u'/' + name);
    }
}

std::optional<Failure> LiveUpdateEngine::launchHelper(const QString &staged)
{
    KVSupport::PrivateFile::ensureDir(QFileInfo(m_config.log).absolutePath()); // the helper logs either way
    const InstallHelper::Options options{
        .pid = m_config.pid,
        .folder = m_config.programFolder,
        .staged = staged,
        .log = m_config.log,
        .key = m_config.key,
        .wait = m_config.helperWait,
    };
    const std::variant<DetachedLaunch::Way, QString> started = DetachedLaunch::start(
        m_config.helper, InstallHelper::arguments(options), QStringLiteral("Kestova Content System update"));
    if (const QString *error = std::get_if<QString>(&started))
        return Failure::system(*error);
    qCInfo(lcUpdate) << "update helper started for" << staged;
    return std::nullopt;
}
