#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>

// A `systemctl` stand-in for tests: a bash script that records every call
// (its arguments joined by tabs, one line per call) and plays a small user
// manager: "enable" and "disable" switch a unit's file state (with "--now"
// also its process), "start", "restart" and "stop" its process; "show"
// reports LoadState, UnitFileState, ActiveState and MainPID. A scripted answer for a subcommand (exit status
// and output, on standard error for a failure) takes precedence; a delay makes every call slow; without a
// user manager (setManagerReachable(false)) it answers as the real one does. By default a
// unit's process is only a mark; after runUnits() it is the real program of
// the unit's ExecStart, ended with the stand-in at the latest.
class SystemctlStandIn
{
public:
    SystemctlStandIn()
    {
        const QString script = QStringLiteral(R"SH(#!/bin/bash
dir='%1'
( IFS=$'\t'; printf '%s\n' "$*" ) >> "$dir/calls"
[ -f "$dir/delay" ] && sleep "$(cat "$dir/delay")"
[ "$1" = --user ] || exit 64
shift
sub="$1"
unit="${@: -1}"
# No user manager: as Debian's systemctl, only the unit-file switches
# without "--now" work (offline); the rest can't reach the manager. An
# "enable --now" switches the unit on before it fails.
if [ -f "$dir/no-manager" ]; then
  case "$sub" in
    enable) touch "$dir/enabled-$unit" ;;
    disable) rm -f "$dir/enabled-$unit" ;;
  esac
  if [ "$sub" = enable ] || [ "$sub" = disable ]; then
    [ "$2" = --now ] || exit 0
  fi
  cat "$dir/no-manager" >&2
  exit 1
fi
if [ -f "$dir/answer-$sub" ]; then
  # A failure's text goes to standard error, as the real tool's does.
  { IFS= read -r code; if [ "$code" = 0 ]; then cat; else cat >&2; fi; } < "$dir/answer-$sub"
  exit "$code"
fi
pidfile="$dir/pid-$unit"
running() {
  [ -f "$pidfile" ] && grep -q '^State:[[:space:]]*[^ZX]' "/proc/$(cat "$pidfile")/status" 2>/dev/null
}
# With "run-units", a start runs the unit's ExecStart (a unit without one,
# a timer, has nothing of its own to run) with the variables listed there.
start_unit() {
  if [ ! -f "$dir/run-units" ]; then touch "$dir/active-$unit"; return 0; fi
  running && return 0
  line=$(sed -n 's/^ExecStart=//p' "${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user/$unit" 2>/dev/null | tail -n 1)
  [ -n "$line" ] || return 0
  case "$line" in *'$'*|*'`'*) echo "ExecStart too involved: $line" >&2; return 1 ;; esac
  eval "set -- ${line//%%/%}"
  mapfile -t variables < "$dir/run-units"
  setsid env "${variables[@]}" "$@" < /dev/null >> "$dir/output-$unit" 2>&1 &
  echo $! > "$pidfile"
}
stop_unit() {
  rm -f "$dir/active-$unit"
  [ -f "$pidfile" ] || return 0
  kill "$(cat "$pidfile")" 2>/dev/null
  for _ in $(seq 150); do running || break; sleep 0.1; done
  rm -f "$pidfile"
}
case "$sub" in
  show) file=disabled; active=inactive; pid=0
        [ -f "$dir/enabled-$unit" ] && file=enabled
        [ -f "$dir/active-$unit" ] && { active=active; pid=4242; }
        running && { active=active; pid=$(cat "$pidfile"); }
        printf 'LoadState=loaded\nUnitFileState=%s\nActiveState=%s\nMainPID=%s\n' "$file" "$active" "$pid" ;;
  enable) touch "$dir/enabled-$unit"; if [ "$2" = --now ]; then start_unit; fi ;;
  disable) rm -f "$dir/enabled-$unit"; if [ "$2" = --now ]; then stop_unit; fi ;;
  start) start_unit ;;
  restart) stop_unit; start_unit ;;
  stop) stop_unit ;;
  daemon-reload) ;;
  *) echo "unknown command $sub" >&2; exit 1 ;;
esac
)SH")
                                   .arg(m_dir.path());
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ~SystemctlStandIn()
    {
        const QStringList pidFiles = QDir(m_dir.path()).entryList({QStringLiteral("pid-*")}, QDir::Files);
        for (const QString &name : pidFiles)
            end(QString::fromUtf8(readAll(name)).trimmed().toLongLong());
    }
    SystemctlStandIn(const SystemctlStandIn &) = delete;
    SystemctlStandIn &operator=(const SystemctlStandIn &) = delete;

    QString path() const { return m_dir.filePath(QStringLiteral("systemctl")); }

    // From now on a start runs the unit's ExecStart, as written in the user's
    // unit folder, in a session of its own with `variables` ("NAME=value")
    // added to the caller's environment; "show" reports that process, and a
    // stop ends it.
    void runUnits(const QStringList &variables) const { write(QStringLiteral("run-units"), variables.join(u'\n')); }
    // What a unit's process wrote to its standard output and error.
    QByteArray unitOutput(const QString &unit) const { return readAll(QStringLiteral("output-") + unit); }

    // Every call so far, arguments after "--user" joined by blanks.
    QStringList calls() const
    {
        QFile file(m_dir.filePath(QStringLiteral("calls")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList result;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            QStringList words = line.split(u'\t');
            if (!words.isEmpty() && words.constFirst() == QStringLiteral("--user"))
                words.removeFirst();
            result.append(words.join(u' '));
        }
        return result;
    }
    qsizetype count(const QString &call) const { return calls().count(call); }
    void clearCalls() const { QFile::remove(m_dir.filePath(QStringLiteral("calls"))); }

    void answer(const QString &subcommand, int status, const QString &output) const
    {
        write(QStringLiteral("answer-") + subcommand, QString::number(status) + u'\n' + output);
    }
    void clearAnswer(const QString &subcommand) const
    {
        QFile::remove(m_dir.filePath(QStringLiteral("answer-") + subcommand));
    }
    void setActive(const QString &unit, bool active) const
    {
        if (active)
            write(QStringLiteral("active-") + unit, QString());
        else
            QFile::remove(m_dir.filePath(QStringLiteral("active-") + unit));
    }
    void setEnabled(const QString &unit, bool enabled) const
    {
        if (enabled)
            write(QStringLiteral("enabled-") + unit, QString());
        else
            QFile::remove(m_dir.filePath(QStringLiteral("enabled-") + unit));
    }
    // No user manager to talk to: every call that needs one prints what
    // Debian's systemctl prints then and exits 1.
    inline static const QString noManagerMessage = QStringLiteral("Failed to connect to bus: No medium found");
    void setManagerReachable(bool reachable) const
    {
        if (reachable)
            QFile::remove(m_dir.filePath(QStringLiteral("no-manager")));
        else
            write(QStringLiteral("no-manager"), noManagerMessage + u'\n');
    }
    bool isEnabled(const QString &unit) const
    {
        return QFile::exists(m_dir.filePath(QStringLiteral("enabled-") + unit));
    }
    void setDelaySeconds(int seconds) const { write(QStringLiteral("delay"), QString::number(seconds)); }
    void clearDelay() const { QFile::remove(m_dir.filePath(QStringLiteral("delay"))); }

private:
    QByteArray readAll(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Asks a unit's process to end, and kills it when it hasn't within 10 s.
    static void end(qint64 pid)
    {
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
            return;
        for (int poll = 0; poll < 100; ++poll) {
            if (!alive(pid))
                return;
            QThread::msleep(100);
        }
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    // Gone or a zombie (its new parent may be slow to reap it) is not alive.
    static bool alive(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = status.readAll();
        const qsizetype state = text.indexOf("State:");
        return state >= 0 && !QByteArray("ZX").contains(text.mid(state + 6).trimmed().left(1));
    }

    void write(const QString &name, const QString &text) const
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
};
