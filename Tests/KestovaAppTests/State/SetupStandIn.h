#pragma once

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A resource bundle for set-up tests: a small workspace template and a `uv`
// stand-in. The stand-in records every call (tool, then arguments, joined by
// tabs) and the uv environment it got; its "venv" makes venv/bin/python, a
// stand-in that answers the ffmpeg location ("  /usr/bin/ffmpeg" and a line
// break, to be trimmed) and the model load (recording HF_HOME). A stage
// ("venv", "pip", "ffmpeg", "model") fails with status 1 and the given
// standard error while `fail` has set it.
class SetupStandIn
{
public:
    SetupStandIn()
    {
        const QString templateDir = bundle() + QStringLiteral("/workspace-template");
        for (const char *name : {"brand.md", "brand.json", "history.md", "settings.json", "editing.md", "editing.json"})
            writeFile(templateDir + u'/' + QString::fromUtf8(name), QByteArray("template ") + name);
        writeFile(templateDir + QStringLiteral("/settings.json"), "{\"interviewComplete\": false}\n");
        writeFile(templateDir + QStringLiteral("/pipeline/requirements.txt"), "faster-whisper\n");
        writeFile(templateDir + QStringLiteral("/pipeline/transcribe.py"), "print('template')\n");
        writeFile(templateDir + QStringLiteral("/pipeline/templates/boxed.json"), "{}\n");
        writeFile(templateDir + QStringLiteral("/pipeline/__pycache__/transcribe.cpython-311.pyc"), "bytecode");
        writeFile(templateDir + QStringLiteral("/pipeline/templates/__pycache__/x.pyc"), "bytecode");
        writeFile(templateDir + QStringLiteral("/__pycache__/top.pyc"), "bytecode");
        writeFile(templateDir + QStringLiteral("/extra.txt"), "template extra\n");

        writeScript(bundle() + QStringLiteral("/bin/uv"), QStringLiteral(R"SH(#!/bin/bash
dir='%1'
( IFS=$'\t'; printf 'uv\t%s\n' "$*" ) >> "$dir/calls"
printf '%s|%s|%s\n' "$UV_PYTHON_INSTALL_DIR" "$UV_PYTHON_PREFERENCE" "$UV_NO_CACHE" >> "$dir/uv-env"
stage="$1"
if [ -f "$dir/fail-$stage" ]; then cat "$dir/fail-$stage" >&2; exit 1; fi
if [ "$stage" = venv ]; then
  venv="${@: -1}"
  mkdir -p "$venv/bin"
  cp "$dir/python" "$venv/bin/python"
fi
)SH"));
        writeScript(m_dir.filePath(QStringLiteral("python")), QStringLiteral(R"SH(#!/bin/bash
dir='%1'
( IFS=$'\t'; printf 'python\t%s\n' "$*" ) >> "$dir/calls"
case "$2" in
  *imageio_ffmpeg*) stage=ffmpeg ;;
  *faster_whisper*) stage=model; printf '%s|%s|%s\n' "$HF_HOME" "$HF_HUB_DISABLE_TELEMETRY" "$HF_HUB_DISABLE_PROGRESS_BARS" >> "$dir/model-env" ;;
  *) stage=other ;;
esac
if [ -f "$dir/fail-$stage" ]; then cat "$dir/fail-$stage" >&2; exit 1; fi
[ "$stage" = ffmpeg ] && printf '  /usr/bin/ffmpeg\n'
exit 0
)SH"));
    }

    QString bundle() const { return m_dir.filePath(QStringLiteral("Kestova_KestovaApp.bundle")); }
    QString templatePath(const QString &relative) const
    {
        return bundle() + QStringLiteral("/workspace-template/") + relative;
    }

    // "uv venv …" or "python -c …", arguments joined by blanks.
    QStringList calls() const
    {
        return lines(QStringLiteral("calls")).replaceInStrings(QStringLiteral("\t"), QStringLiteral(" "));
    }
    void clearCalls() const { QFile::remove(m_dir.filePath(QStringLiteral("calls"))); }
    // One "UV_PYTHON_INSTALL_DIR|UV_PYTHON_PREFERENCE|UV_NO_CACHE" per uv call.
    QStringList uvEnvironments() const { return lines(QStringLiteral("uv-env")); }
    // One "HF_HOME|HF_HUB_DISABLE_TELEMETRY|HF_HUB_DISABLE_PROGRESS_BARS" per model load.
    QStringList modelEnvironments() const { return lines(QStringLiteral("model-env")); }

    void fail(const QString &stage, const QByteArray &standardError) const
    {
        writeFile(m_dir.filePath(QStringLiteral("fail-") + stage), standardError);
    }
    void succeed(const QString &stage) const { QFile::remove(m_dir.filePath(QStringLiteral("fail-") + stage)); }

private:
    void writeScript(const QString &path, const QString &script) const
    {
        writeFile(path, script.arg(m_dir.path()).toUtf8());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QStringList lines(const QString &name) const
    {
        return QString::fromUtf8(readFile(m_dir.filePath(name))).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
};
