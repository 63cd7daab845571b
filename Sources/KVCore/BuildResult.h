#pragma once

#include <QString>

// What one run of the pipeline's build script came to, read from its output
// markers ("REJECTED ", "<key> … FAILED", "<key> FAILED: already being
// built", "<key> FAILED: No space left on device: <folder>", "REFUSED") and
// its exit status.
struct BuildResult
{
    enum class Kind {
        Rendered,
        Rejected, // the script refused the cut; `text` is its reason
        Failed,   // `text` is the failure shown to the user
        Busy,     // another run is building this reel; nothing was done
    };

    Kind kind = Kind::Failed;
    QString text;

    static BuildResult rendered() { return {Kind::Rendered, {}}; }
    static BuildResult rejected(const QString &reason) { return {Kind::Rejected, reason}; }
    static BuildResult failed(const QString &text) { return {Kind::Failed, text}; }
    static BuildResult busy() { return {Kind::Busy, {}}; }

    bool operator==(const BuildResult &) const = default;

    // Markers win over the exit status; an unexplained non-zero exit shows
    // the output's last lines, or the status when there is no output.
    static BuildResult parse(const QString &output, int exitCode, const QString &key);
};
