#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

// Runs one child process to its end: an argument vector (never a shell), an
// explicit environment and working folder, both output pipes drained
// together so that a child filling either one never stalls. Blocks the
// calling thread; call it off the main thread.
//
// Children end with the program: each one leads a process group of its own
// (what it starts stays in that group), `stopAll` ends every group when the
// program quits, and the kernel sends SIGTERM to a child whose program died
// without quitting (a crash, SIGKILL).
namespace ProcessRunner {

// Separate: standardOutput and standardError apart. Merged: both outputs
// in one channel, in the order the child wrote them, all in standardOutput.
enum class Channels { Separate, Merged };

struct Request
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    QString workingDirectory;
    // Standard output goes to the null device instead of `standardOutput`.
    bool discardOutput = false;
    Channels channels = Channels::Separate;
};

struct Result
{
    bool started = false;
    QString startError; // which program did not start, and the platform's reason
    bool crashed = false;
    int exitStatus = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && !crashed && exitStatus == 0; }
};

// A child asked for after `stopAll` is not started (its start error says so).
Result run(const Request &request);

// Ends every running child: SIGTERM to each one's process group, SIGKILL to
// the groups whose leader is still running after `grace`. Returns when the
// children have ended or after the SIGKILL. For the program's quit: from
// then on no child is started.
void stopAll(std::chrono::milliseconds grace = std::chrono::seconds(3));

// The user's environment (KVSupport::UserEnvironment: not what this program
// set for itself) with every entry of `additions` set on top.
QProcessEnvironment inheritedEnvironment(const QHash<QString, QString> &additions = {});

} // namespace ProcessRunner
