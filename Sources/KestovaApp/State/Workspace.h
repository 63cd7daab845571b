#pragma once

#include "PrivateFile.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The content application's workspace: the Python pipeline, the job and
// output folders of every recording and the user's settings files.
namespace Workspace {

// A failed set-up step; `message` is the sentence shown to the user.
struct SetupError
{
    QString message;
};

// What `run` gives back: the child's standard output when it exited with
// status 0, else `error`. `startFailed` tells a child that never started
// (the platform's words in the message) from one that failed.
struct RunResult
{
    QString output;
    std::optional<SetupError> error;
    bool startFailed = false;

    bool ok() const { return !error; }
};

// AppSupport::base() + "/Kestova Content System/workspace"; not created here.
QString root();

// The shared recordings folder (~/Videos/Kestova); not created here.
QString recordingsDir();

// The folder "Kestova_KestovaApp.bundle": beside the executable (build tree),
// then ../share/kestova/ from the executable's folder (installed). Looked up
// at every call.
std::optional<QString> resourceBundle();
std::optional<QString> resourceBundle(const QString &executableDir);

// HF_HOME, HF_HUB_DISABLE_TELEMETRY and HF_HUB_DISABLE_PROGRESS_BARS, and no
// other entry: runners of pipeline scripts merge in their own.
QHash<QString, QString> pipelineEnvironment();

// Runs `executable` with `arguments` (no shell) in the application's own
// working folder, with the application's environment plus `env`, and blocks
// until it exits. A non-zero exit fails with "<file name> <first argument>
// failed:\n<last 1500 characters of standard error>".
RunResult run(const QString &executable, const QStringList &arguments, const QHash<QString, QString> &env = {});

// Locked read-modify-write of root()/settings.json and root()/editing.json
// (one process-wide lock for both; a change must not call either again).
// A missing or empty file is handed to the change as an empty object; so is
// one that is damaged or whose top level is not an object, after it was
// moved aside to "<name>.damaged-<UTC time>" (a failed move fails the edit).
// A file that exists but cannot be read fails the edit and is left alone.
// Written pretty-printed with sorted keys and escaped slashes, replaced
// atomically.
using Change = std::function<void(QJsonObject &)>;
std::optional<KVSupport::PrivateFile::Error> updateSettings(const Change &change);
std::optional<KVSupport::PrivateFile::Error> updateEditing(const Change &change);

// Set-up (WorkspaceSetup.cpp). Receives each stage's text before the stage
// starts, on the set-up's own thread.
using SetupProgress = std::function<void(const QString &)>;

// Makes the workspace usable. At every run: the folders, the template's
// entries (the six user files only when missing, everything else replaced,
// never __pycache__), .bin/uv. While the Python environment is not ready:
// the environment, its requirements, the ffmpeg link, the speech model and
// the ready marker. Blocks for minutes on a first run: the application
// starts it only through WorkspaceSetupRunner, which runs one at a time.
std::optional<SetupError> setUp(const SetupProgress &progress);
// The same from the resource bundle `bundle` (none: the bundle is missing).
std::optional<SetupError> setUp(const std::optional<QString> &bundle, const SetupProgress &progress);

// pipeline/venv/.kestova-ready-2 exists, or the earlier
// pipeline/venv/.plovena-ready-2.
bool isReady();

} // namespace Workspace
