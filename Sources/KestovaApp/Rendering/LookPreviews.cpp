#include "Rendering/LookPreviews.h"

#include "Rendering/TemplateLibrary.h"
#include "State/ProcessRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

Q_LOGGING_CATEGORY(lcPreviews, "kestova.previews")

QPointer<LookPreviews> sharedInstance;

std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString lastCharacters(const QString &text, qsizetype count)
{
    return text.size() <= count ? text : text.right(count);
}

} // namespace

const QStringList &LookPreviews::photos()
{
    static const QStringList names = {QStringLiteral("sample-man"), QStringLiteral("sample-woman")};
    return names;
}

QString LookPreviews::photo(int index)
{
    const int n = static_cast<int>(photos().size());
    return photos().at(((index % n) + n) % n);
}

std::optional<QByteArray> LookPreviews::templateData(const VideoTemplate &look, const QString &workspace,
                                                     const std::optional<QString> &bundle)
{
    // The id becomes part of a path: only the library's own ids are read.
    if (look.builtin && TemplateLibrary::builtinOrder().contains(look.id)) {
        if (!bundle)
            return std::nullopt;
        return readAll(*bundle + QStringLiteral("/workspace-template/pipeline/templates/") + look.id +
                       QStringLiteral(".json"));
    }
    if (!look.builtin && TemplateLibrary::isCustomID(look.id))
        return readAll(workspace + QStringLiteral("/templates/") + look.id + QStringLiteral(".json"));
    return std::nullopt;
}

std::optional<QString> LookPreviews::key(const VideoTemplate &look, const QString &photo, const QString &workspace,
                                         const std::optional<QString> &bundle)
{
    const std::optional<QByteArray> bytes = templateData(look, workspace, bundle);
    if (!bytes)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(*bytes);
    hash.addData(readAll(workspace + QStringLiteral("/brand.json")).value_or(QByteArray()));
    hash.addData(photo.toUtf8());
    hash.addData(versionText.toUtf8());
    return look.id + u'-' + QString::fromLatin1(hash.result().left(8).toHex());
}

bool LookPreviews::isStillName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([a-z0-9-]+)-[0-9a-f]{16}\\.jpg\\z"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    const QString id = match.captured(1);
    return TemplateLibrary::builtinOrder().contains(id) || TemplateLibrary::isCustomID(id);
}

void LookPreviews::prune(const QString &folder, const QString &id, const QString &keep)
{
    const QString prefix = id + u'-';
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        // Exactly this look's stills: "custom-1-…" never takes "custom-12-…".
        if (!isStillName(name) || name.size() != prefix.size() + 16 + 4 || name.chopped(4) == keep)
            continue;
        QFile::remove(folder + u'/' + name);
    }
}

LookPreviews::LookPreviews(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!sharedInstance)
        sharedInstance = this;
}

LookPreviews::~LookPreviews() = default;

LookPreviews *LookPreviews::shared()
{
    return sharedInstance;
}

std::optional<QString> LookPreviews::still(const VideoTemplate &look, const QString &photo)
{
    const std::optional<QString> found = key(look, photo, m_options.workspace, m_options.bundle);
    if (!found)
        return std::nullopt;
    if (m_loaded.contains(*found))
        return found;
    const QString out = folder() + u'/' + *found + QStringLiteral(".jpg");
    if (decodes(*found, out))
        return found;
    if (!m_failed.contains(*found))
        enqueue({.key = *found, .templateId = look.id, .photo = photo, .out = out});
    return std::nullopt;
}

bool LookPreviews::decodes(const QString &key, const QString &path)
{
    QImageReader reader(path);
    if (!QFileInfo(path).isFile() || reader.read().isNull())
        return false;
    m_loaded.insert(key, ++m_decodes);
    return true;
}

void LookPreviews::enqueue(const Request &request)
{
    if (m_queued.contains(request.key))
        return;
    m_queued.insert(request.key);
    m_queue.append(request);
    QTimer::singleShot(0, this, &LookPreviews::pump);
}

void LookPreviews::pump()
{
    if (m_running || m_queue.isEmpty())
        return;
    m_running = true;
    next();
}

void LookPreviews::next()
{
    if (m_queue.isEmpty()) {
        m_running = false;
        return;
    }
    const Request request = m_queue.takeFirst();
    if (m_options.transcriptionRuns && m_options.transcriptionRuns()) {
        m_queue.append(request);
        waitThenNext();
        return;
    }
    Q_EMIT renderStarted(request.key);
    QtConcurrent::run([options = m_options, request] {
        return render(options, request);
    }).then(this, [this, request](const Outcome &outcome) { finish(request, outcome); });
}

void LookPreviews::waitThenNext()
{
    QTimer::singleShot(m_options.wait, this, &LookPreviews::next);
}

void LookPreviews::finish(const Request &request, const Outcome &outcome)
{
    if (std::holds_alternative<Busy>(outcome)) {
        // Never dropped for being busy: behind the others, after a wait.
        m_queue.append(request);
        waitThenNext();
        return;
    }
    m_queued.remove(request.key);
    std::optional<QString> failure;
    if (const auto *failed = std::get_if<Failed>(&outcome)) {
        failure = failed->message;
    } else {
        prune(folder(), request.templateId, request.key);
        m_loaded.remove(request.key);
        // A script that reports success without a picture has failed: it
        // would otherwise be asked again at every redraw, for ever.
        if (!decodes(request.key, request.out))
            failure = QStringLiteral("the still can't be read");
    }
    if (failure) {
        m_failed.insert(request.key);
        qCWarning(lcPreviews).noquote() << QStringLiteral("look preview %1 failed: %2").arg(request.key, *failure);
        Q_EMIT renderFailed(request.key);
    } else {
        qCInfo(lcPreviews).noquote() << QStringLiteral("look preview %1 rendered").arg(request.key);
        ++m_version;
        Q_EMIT versionChanged();
    }
    next();
}

LookPreviews::Outcome LookPreviews::render(const Options &options, const Request &request)
{
    const QString root = options.workspace;
    const QString python = root + QStringLiteral("/pipeline/venv/bin/python");
    const QString script = root + QStringLiteral("/pipeline/still.py");
    const QString photoPath = options.bundle
                                  ? *options.bundle + QStringLiteral("/looks/") + request.photo + QStringLiteral(".jpg")
                                  : QString();
    if (!QFileInfo(python).isExecutable() || !QFileInfo(python).isFile() || !QFileInfo::exists(script) ||
        photoPath.isEmpty() || !QFileInfo(photoPath).isFile())
        return Failed{QStringLiteral("pipeline or sample photo missing")};
    QDir().mkpath(root + QStringLiteral("/.previews"));

    QHash<QString, QString> additions = Workspace::pipelineEnvironment();
    additions.insert(QStringLiteral("PATH"), root + QStringLiteral("/pipeline/venv/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    const ProcessRunner::Result result = ProcessRunner::run({
        .program = QStringLiteral("/usr/bin/nice"),
        .arguments = {QStringLiteral("-n"), QStringLiteral("15"), python, script, QStringLiteral("preview"),
                      QStringLiteral("--template"), request.templateId, QStringLiteral("--src"), photoPath,
                      QStringLiteral("--out"), request.out, QStringLiteral("--brand"),
                      root + QStringLiteral("/brand.json"), QStringLiteral("--lock"),
                      root + QStringLiteral("/.render.lock"), QStringLiteral("--size"), QString::number(stillWidth)},
        .environment = ProcessRunner::inheritedEnvironment(additions),
        .workingDirectory = root + QStringLiteral("/pipeline"),
        .discardOutput = true,
    });
    if (!result.started)
        return Failed{result.startError};
    if (result.succeeded())
        return Ok{};
    if (!result.crashed && result.exitStatus == 4)
        return Busy{};
    const QString error = QString::fromUtf8(result.standardError).trimmed();
    return Failed{error.isEmpty() ? QStringLiteral("still.py exited with status %1").arg(result.exitStatus)
                                  : lastCharacters(error, 400)};
}
