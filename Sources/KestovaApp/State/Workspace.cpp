#include "State/Workspace.h"

#include "DamagedFile.h"
#include "Graphemes.h"
#include "JsonWriter.h"
#include "RecordingsFolder.h"
#include "SaveFile.h"
#include "State/AppSupport.h"
#include "State/ProcessRunner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>

#include <cerrno>

namespace Workspace {

namespace {

constexpr qsizetype errorTailCharacters = 1500;

// The tail of a tool's error output, from the start of its first whole
// line where the cut falls within one, so that it never opens mid-word.
QString errorTail(const QString &text)
{
    const QString tail = KVSupport::Graphemes::right(text, errorTailCharacters);
    if (tail.size() == text.size() || text.at(text.size() - tail.size() - 1) == u'\n')
        return tail;
    const qsizetype newline = tail.indexOf(u'\n');
    return newline >= 0 && newline + 1 < tail.size() ? tail.mid(newline + 1) : tail;
}

// Guards both locked edits within the process.
QMutex settingsLock;

KVSupport::PrivateFile::Error fileError(const QString &path, QFileDevice::FileError error, const QString &message)
{
    const int code = error == QFileDevice::PermissionsError ? EACCES : EIO;
    return KVSupport::PrivateFile::Error{.code = code, .message = path + QStringLiteral(": ") + message};
}

KVSupport::PrivateFile::Error fileError(const QFileDevice &file)
{
    return fileError(file.fileName(), file.error(), file.errorString());
}

std::optional<KVSupport::PrivateFile::Error> lockedEdit(const QString &path, const Change &change)
{
    QMutexLocker locker(&settingsLock);

    QJsonObject object;
    QFile file(path);
    if (file.exists()) {
        // A file we cannot read is not an empty one: replacing it with what
        // the change builds on an empty object would lose the user's keys.
        if (!file.open(QIODevice::ReadOnly))
            return fileError(file);
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fileError(file);
        file.close();
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        if (document.isObject()) {
            object = document.object();
        } else if (!bytes.trimmed().isEmpty()) {
            // Text that is not an object may still be the user's settings,
            // damaged by hand or by another program: keep it beside the file
            // before the change replaces it.
            const KVSupport::DamagedFile::SetAside aside =
                KVSupport::DamagedFile::setAside(path, QDateTime::currentDateTimeUtc());
            if (aside.error)
                return aside.error;
        }
    }

    change(object);

    if (const auto failure = KVSupport::SaveFile::write(
            path, KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::prettySorted(true))))
        return fileError(path, failure->error, failure->message);
    return std::nullopt;
}

} // namespace

QString root()
{
    return AppSupport::base() + QStringLiteral("/Kestova Content System/workspace");
}

QString recordingsDir()
{
    return KVSupport::RecordingsFolder::path();
}

std::optional<QString> resourceBundle()
{
    return resourceBundle(QCoreApplication::applicationDirPath());
}

std::optional<QString> resourceBundle(const QString &executableDir)
{
    if (executableDir.isEmpty())
        return std::nullopt;
    const QString name = QStringLiteral("Kestova_KestovaApp.bundle");
    const QStringList candidates = {
        executableDir + u'/' + name,
        executableDir + QStringLiteral("/../share/kestova/") + name,
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}

QHash<QString, QString> pipelineEnvironment()
{
    return {
        {QStringLiteral("HF_HOME"), root() + QStringLiteral("/.models")},
        {QStringLiteral("HF_HUB_DISABLE_TELEMETRY"), QStringLiteral("1")},
        {QStringLiteral("HF_HUB_DISABLE_PROGRESS_BARS"), QStringLiteral("1")},
    };
}

RunResult run(const QString &executable, const QStringList &arguments, const QHash<QString, QString> &env)
{
    const ProcessRunner::Result child = ProcessRunner::run(ProcessRunner::Request{
        .program = executable,
        .arguments = arguments,
        .environment = ProcessRunner::inheritedEnvironment(env),
        .workingDirectory = QDir::currentPath(),
    });
    RunResult result;
    if (!child.started) {
        result.error = SetupError{child.startError};
        result.startFailed = true;
    } else if (!child.succeeded()) {
        const QString errorText = QString::fromUtf8(child.standardError);
        result.error = SetupError{QFileInfo(executable).fileName() + u' ' + arguments.value(0) +
                                  QStringLiteral(" failed:\n") + errorTail(errorText)};
    } else {
        result.output = QString::fromUtf8(child.standardOutput);
    }
    return result;
}

std::optional<KVSupport::PrivateFile::Error> updateSettings(const Change &change)
{
    return lockedEdit(root() + QStringLiteral("/settings.json"), change);
}

std::optional<KVSupport::PrivateFile::Error> updateEditing(const Change &change)
{
    return lockedEdit(root() + QStringLiteral("/editing.json"), change);
}

} // namespace Workspace
