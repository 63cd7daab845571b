#pragma once

#include <QString>

// The per-user systemd timer that starts "<program> --run-scheduler" every
// 8 hours, so approved items reach Buffer while the program is closed. It
// needs no graphical session: the pass is headless.
namespace SchedulerAgent {

// "com.veltrano.kestovacontent.scheduler".
QString label();
QString serviceName(); // label + ".service"
QString timerName();   // label + ".timer"

// The unit files for the program at `executable`.
QString serviceText(const QString &executable);
QString timerText();

// Where and with what the agent is kept.
struct Environment
{
    QString executable; // canonical path of this program; empty when not shipped as an installed bundle
    QString unitFolder; // the user's systemd unit folder
    QString systemctl = QStringLiteral("/usr/bin/systemctl");
    QString stateRoot; // scheduler.log's folder
};
// The running program's environment.
Environment standard();

// Brings the timer to installed, current and enabled: rewrites a unit that
// differs, and enables (or re-enables, after a change) the timer. Failures
// go to scheduler.log. Blocking.
void ensure(const Environment &environment);
// `ensure` with the running program's environment, on a worker.
void ensure();

// "On — runs 3 times a day while the app is closed", "Off", or "Not
// available in this build". Blocking.
QString statusText(const Environment &environment);

} // namespace SchedulerAgent
