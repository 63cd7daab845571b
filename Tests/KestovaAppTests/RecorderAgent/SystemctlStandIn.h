#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A `systemctl` stand-in for tests: a bash script that records every call
// (its arguments joined by tabs, one line per call) and plays a small user
// manager: "enable" and "disable" switch a unit's file state (with "--now"
// also its process), "start", "restart" and "stop" its process; "show"
// reports LoadState, UnitFileState, ActiveState and MainPID. A scripted answer for a subcommand (exit status
// and output) takes precedence; a delay makes every call slow.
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
if [ -f "$dir/answer-$sub" ]; then
  { IFS= read -r code; cat; } < "$dir/answer-$sub"
  exit "$code"
fi
case "$sub" in
  show) file=disabled; active=inactive; pid=0
        [ -f "$dir/enabled-$unit" ] && file=enabled
        [ -f "$dir/active-$unit" ] && { active=active; pid=4242; }
        printf 'LoadState=loaded\nUnitFileState=%s\nActiveState=%s\nMainPID=%s\n' "$file" "$active" "$pid" ;;
  enable) touch "$dir/enabled-$unit"; if [ "$2" = --now ]; then touch "$dir/active-$unit"; fi ;;
  disable) rm -f "$dir/enabled-$unit"; if [ "$2" = --now ]; then rm -f "$dir/active-$unit"; fi ;;
  start|restart) touch "$dir/active-$unit" ;;
  stop) rm -f "$dir/active-$unit" ;;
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

    QString path() const { return m_dir.filePath(QStringLiteral("systemctl")); }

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
    void setDelaySeconds(int seconds) const { write(QStringLiteral("delay"), QString::number(seconds)); }
    void clearDelay() const { QFile::remove(m_dir.filePath(QStringLiteral("delay"))); }

private:
    void write(const QString &name, const QString &text) const
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
};
