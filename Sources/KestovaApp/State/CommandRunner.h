#pragma once

#include <QString>
#include <QStringList>

// The recorder control's way to run a command-line tool: an absolute path and
// an argument vector (never a shell), the user's environment
// (ProcessRunner::inheritedEnvironment), blocking until the tool has exited.
// Usable from any thread.
namespace CommandRunner {

enum class ErrorOutput {
    Discarded, // only standard output is kept
    Joined,    // standard error follows standard output in `output`
};

struct Result
{
    int status = -1; // -1 when the tool could not be started or crashed
    QString output;  // UTF-8, invalid sequences replaced
    QString error;   // standard error alone, whatever `output` holds

    bool succeeded() const { return status == 0; }
    // The first line of standard error that is not blank; empty when none.
    QString firstErrorLine() const;
};

Result run(const QString &tool, const QStringList &arguments, ErrorOutput errorOutput);

} // namespace CommandRunner
