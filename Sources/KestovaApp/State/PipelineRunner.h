#pragma once

#include <QString>
#include <QStringList>

#include <variant>

// The runner of the pipeline's Python scripts whose failure the user sees:
// the clip finder, the post pictures and the image-post previews. One
// failure rule for every caller.
namespace PipelineRunner {

// A failed script; `message` is shown to the user as it stands.
struct Failure
{
    QString message;

    bool operator==(const Failure &) const = default;
};

// The message of a script that failed without a reason of its own.
inline const QString fixedFailureMessage =
    QStringLiteral("The clip finder stopped with an error (details are in the support log).");

struct Output
{
    QString out;
    QString err;
};

// Runs a pipeline script to its end (blocks; off the main thread), in
// `cwd`, with the application's environment plus PATH (the workspace's venv
// first) and the pipeline's entries. A child that does not start fails with
// the system's words; a non-zero exit is logged to the AI error log (the
// last 3000 characters) and fails with the text after a leading "ERROR: "
// (at most 400 characters, never with a traceback) or the fixed message.
// What a succeeding script wrote to standard error is logged and returned.
std::variant<Output, Failure> exec(const QString &executable, const QStringList &arguments, const QString &cwd);

} // namespace PipelineRunner
