// Workspace::setUp and Workspace::isReady: the workspace's folders, its
// refresh from the bundle's template, and the Python environment.

#include "State/FileTree.h"
#include "State/Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Workspace {

namespace {

const QString missingTemplate = QStringLiteral("The app bundle is missing its workspace template.");
const QString pycache = QStringLiteral("__pycache__");
const QString venvName = QStringLiteral("venv");
const QString readyMarker = QStringLiteral("/pipeline/venv/.kestova-ready-2");
const QString earlierReadyMarker = QStringLiteral("/pipeline/venv/.plovena-ready-2");

// The files that belong to the user once they exist: copied from the
// template only when missing, never changed or removed.
const QSet<QString> userFiles = {
    QStringLiteral("brand.md"),      QStringLiteral("brand.json"), QStringLiteral("history.md"),
    QStringLiteral("settings.json"), QStringLiteral("editing.md"), QStringLiteral("editing.json"),
};

const QSet<QString> neverCopied = {pycache};

SetupError fileError(const FileTree::Error &error)
{
    return SetupError{error.message};
}

// The system's time zone when it is named by an IANA id (a POSIX rule such
// as "CET-1CEST" in TZ is not one): a name the zone database knows, or one
// whose compiled zone file is installed.
std::optional<QString> ianaSystemZone()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$"));
    if (!shape.match(id).hasMatch())
        return std::nullopt;
    if (QTimeZone::isTimeZoneIdAvailable(id.toUtf8()))
        return id;
    QString zoneDir = qEnvironmentVariable("TZDIR");
    if (zoneDir.isEmpty())
        zoneDir = QStringLiteral("/usr/share/zoneinfo");
    QFile zone(zoneDir + u'/' + id);
    if (zone.open(QIODevice::ReadOnly) && zone.read(4) == QByteArrayLiteral("TZif"))
        return id;
    return std::nullopt;
}

std::optional<SetupError> copyUserFile(const QString &source, const QString &target, const QString &name)
{
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return std::nullopt;
    if (auto error = FileTree::copyNew(source, target, neverCopied))
        return fileError(*error);
    if (name == QStringLiteral("settings.json")) {
        if (const std::optional<QString> zone = ianaSystemZone()) {
            // Tolerant: the copy from the template stays when this fails.
            updateSettings([&zone](QJsonObject &settings) { settings.insert(QStringLiteral("timezone"), *zone); });
        }
    }
    return std::nullopt;
}

// pipeline/: what the template no longer has goes (venv excepted), what it
// has is put in place of the workspace's entry one by one, so that a script
// started meanwhile finds either the old file or the new one.
std::optional<SetupError> refreshPipeline(const QString &templatePipeline, const QString &pipeline)
{
    const FileTree::Listing wanted = FileTree::list(templatePipeline);
    if (wanted.error)
        return fileError(*wanted.error);
    QSet<QString> names(wanted.names.cbegin(), wanted.names.cend());
    names.remove(pycache); // bytecode of the workspace's own runs goes too
    for (const QString &name : FileTree::list(pipeline).names) {
        if (name != venvName && !names.contains(name))
            FileTree::remove(pipeline + u'/' + name);
    }
    for (const QString &name : wanted.names) {
        if (!names.contains(name) || name == venvName)
            continue;
        if (auto error = FileTree::replace(templatePipeline + u'/' + name, pipeline + u'/' + name, neverCopied))
            return fileError(*error);
    }
    return std::nullopt;
}

std::optional<SetupError> refreshFromTemplate(const QString &templateDir, const QString &workspace)
{
    const FileTree::Listing listing = FileTree::list(templateDir);
    if (listing.error)
        return fileError(*listing.error);
    for (const QString &name : listing.names) {
        const QString source = templateDir + u'/' + name;
        const QString target = workspace + u'/' + name;
        if (name == pycache)
            continue;
        std::optional<SetupError> error;
        if (userFiles.contains(name))
            error = copyUserFile(source, target, name);
        else if (name == QStringLiteral("pipeline"))
            error = refreshPipeline(source, target);
        else if (auto failed = FileTree::replace(source, target, neverCopied))
            error = fileError(*failed);
        if (error)
            return error;
    }
    return std::nullopt;
}

std::optional<SetupError> installUv(const QString &bundledUv, const QString &workspace)
{
    const QString target = workspace + QStringLiteral("/.bin/uv");
    if (auto error = FileTree::replace(bundledUv, target))
        return fileError(*error);
    if (!QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther))
        return SetupError{QStringLiteral("Couldn't set the permissions of ") + target + u'.'};
    return std::nullopt;
}

std::optional<SetupError> linkFfmpeg(const QString &python, const QString &venv)
{
    const RunResult location =
        run(python, {QStringLiteral("-c"), QStringLiteral("import imageio_ffmpeg; "
                                                          "print(imageio_ffmpeg.get_ffmpeg_exe())")});
    if (location.error)
        return location.error;
    const QString link = venv + QStringLiteral("/bin/ffmpeg");
    FileTree::remove(link);
    const QByteArray target = QFile::encodeName(location.output.trimmed());
    if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0) {
        return SetupError{QStringLiteral("Couldn't link ") + link + QStringLiteral(" to ") + location.output.trimmed() +
                          QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))};
    }
    return std::nullopt;
}

std::optional<SetupError> installEnvironment(const QString &workspace, const SetupProgress &progress)
{
    const QString uv = workspace + QStringLiteral("/.bin/uv");
    const QString venv = workspace + QStringLiteral("/pipeline/venv");
    const QString python = venv + QStringLiteral("/bin/python");
    const QHash<QString, QString> uvEnvironment = {
        {QStringLiteral("UV_PYTHON_INSTALL_DIR"), workspace + QStringLiteral("/.python")},
        {QStringLiteral("UV_PYTHON_PREFERENCE"), QStringLiteral("only-managed")},
        {QStringLiteral("UV_NO_CACHE"), QStringLiteral("1")},
    };

    FileTree::remove(workspace + QStringLiteral("/.uv-cache"));

    progress(QStringLiteral("Installing Python (first run only)…"));
    const RunResult created = run(uv,
                                  {QStringLiteral("venv"), QStringLiteral("--python"), QStringLiteral("3.12"),
                                   QStringLiteral("--allow-existing"), venv},
                                  uvEnvironment);
    if (created.error)
        return created.error;

    progress(QStringLiteral("Installing video tools — this takes a few minutes on first run…"));
    const RunResult installed =
        run(uv,
            {QStringLiteral("pip"), QStringLiteral("install"), QStringLiteral("--python"), python, QStringLiteral("-r"),
             workspace + QStringLiteral("/pipeline/requirements.txt")},
            uvEnvironment);
    if (installed.error)
        return installed.error;

    progress(QStringLiteral("Installing ffmpeg…"));
    if (auto error = linkFfmpeg(python, venv))
        return error;

    progress(QStringLiteral("Downloading the speech model (about 0.5 GB, first run only)…"));
    const RunResult loaded = run(python,
                                 {QStringLiteral("-c"), QStringLiteral("from faster_whisper import WhisperModel; "
                                                                       "WhisperModel('small.en', device='cpu', "
                                                                       "compute_type='int8')")},
                                 pipelineEnvironment());
    if (loaded.error)
        return loaded.error;

    // The environment works; a marker that cannot be written only means the
    // next set-up checks it again.
    const int marker =
        ::open(QFile::encodeName(workspace + readyMarker).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0)
        ::close(marker);
    return std::nullopt;
}

} // namespace

bool isReady()
{
    const QString workspace = root();
    return QFileInfo::exists(workspace + readyMarker) || QFileInfo::exists(workspace + earlierReadyMarker);
}

std::optional<SetupError> setUp(const SetupProgress &progress)
{
    return setUp(resourceBundle(), progress);
}

std::optional<SetupError> setUp(const std::optional<QString> &bundle, const SetupProgress &progress)
{
    const SetupProgress report = progress ? progress : [](const QString &) {};
    if (!bundle)
        return SetupError{missingTemplate};
    const QString templateDir = *bundle + QStringLiteral("/workspace-template");
    const QString bundledUv = *bundle + QStringLiteral("/bin/uv");
    if (!QFileInfo(templateDir).isDir() || !QFileInfo(bundledUv).isFile())
        return SetupError{missingTemplate};

    report(QStringLiteral("Creating workspace…"));
    const QString workspace = root();
    for (const QString &folder : {workspace, workspace + QStringLiteral("/pipeline"),
                                  workspace + QStringLiteral("/output"), workspace + QStringLiteral("/jobs"),
                                  workspace + QStringLiteral("/.bin"), workspace + QStringLiteral("/templates"),
                                  workspace + QStringLiteral("/publish-queue/done"), recordingsDir()}) {
        if (auto error = FileTree::makeFolders(folder))
            return fileError(*error);
    }

    if (auto error = refreshFromTemplate(templateDir, workspace))
        return error;
    FileTree::remove(workspace + QStringLiteral("/CLAUDE.md"));
    FileTree::remove(workspace + QStringLiteral("/.claude"));
    if (auto error = installUv(bundledUv, workspace))
        return error;

    if (isReady())
        return std::nullopt;
    return installEnvironment(workspace, report);
}

} // namespace Workspace
