// The whole first set-up, offline: the bundle's real bin/uv falls back to
// Debian's python3 -m venv and pip, which install two small wheels built
// here in place of faster-whisper and imageio-ffmpeg.

#include "State/FileTree.h"
#include "State/Workspace.h"

#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef KESTOVA_WORKSPACE_TEMPLATE
#define KESTOVA_WORKSPACE_TEMPLATE ""
#endif

namespace {

// Writes wheels of imageio_ffmpeg (get_ffmpeg_exe() is /usr/bin/ffmpeg) and
// faster_whisper (WhisperModel appends "size|device|compute_type|HF_HOME"
// to the log) into the folder argv[1]; argv[2] is the log.
const char *const wheelMaker = R"PY(
import base64, hashlib, pathlib, sys, zipfile
out, log = pathlib.Path(sys.argv[1]), sys.argv[2]
def wheel(name, version, files):
    dist = f"{name}-{version}.dist-info"
    entries = dict(files)
    entries[f"{dist}/METADATA"] = f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n"
    entries[f"{dist}/WHEEL"] = "Wheel-Version: 1.0\nGenerator: test\nRoot-Is-Purelib: true\nTag: py3-none-any\n"
    record = []
    for path, text in entries.items():
        data = text.encode()
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append(f"{path},sha256={digest},{len(data)}")
    record.append(f"{dist}/RECORD,,")
    entries[f"{dist}/RECORD"] = "\n".join(record) + "\n"
    with zipfile.ZipFile(out / f"{name}-{version}-py3-none-any.whl", "w") as z:
        for path, text in entries.items():
            z.writestr(path, text)
wheel("imageio_ffmpeg", "0.6.0", {"imageio_ffmpeg/__init__.py":
      "def get_ffmpeg_exe():\n    return '/usr/bin/ffmpeg'\n"})
wheel("faster_whisper", "1.2.1", {"faster_whisper/__init__.py":
      "import os\n"
      "class WhisperModel:\n"
      "    def __init__(self, size, device='auto', compute_type='default'):\n"
      f"        with open({log!r}, 'a') as f:\n"
      "            f.write('|'.join([size, device, compute_type, os.environ.get('HF_HOME', '')]) + '\\n')\n"})
)PY";

TEST(WorkspaceSetUpEndToEnd, RealUvFallbackMakesAWorkingEnvironmentOnce)
{
    const QString sourceBundle = QFileInfo(QString::fromUtf8(KESTOVA_WORKSPACE_TEMPLATE)).absolutePath();
    ASSERT_TRUE(QFileInfo(sourceBundle + QStringLiteral("/bin/uv")).isExecutable());
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/bin/ffmpeg")));
    TempHome home;
    const ScopedVariable path("PATH", "/usr/bin:/bin");
    QTemporaryDir work;
    const QString bundle = work.filePath(QStringLiteral("Kestova_KestovaApp.bundle"));
    ASSERT_FALSE(FileTree::copy(sourceBundle, bundle, {QStringLiteral("__pycache__")}));

    const QString wheels = work.filePath(QStringLiteral("wheels"));
    const QString log = work.filePath(QStringLiteral("whisper.log"));
    QDir().mkpath(wheels);
    const Workspace::RunResult made = Workspace::run(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(wheelMaker), wheels, log});
    ASSERT_TRUE(made.ok()) << made.error->message.toStdString();
    writeFile(bundle + QStringLiteral("/workspace-template/pipeline/requirements.txt"),
              ("--no-index\n--find-links " + wheels.toUtf8() + "\nfaster-whisper==1.2.1\nimageio-ffmpeg==0.6.0\n"));

    QStringList progress;
    const auto first = Workspace::setUp(bundle, [&](const QString &text) { progress.append(text); });
    ASSERT_FALSE(first) << first->message.toStdString();
    EXPECT_EQ(progress.size(), 5);
    const QString venv = Workspace::root() + QStringLiteral("/pipeline/venv");
    EXPECT_TRUE(QFileInfo(venv + QStringLiteral("/bin/python")).isExecutable());
    EXPECT_EQ(QFileInfo(venv + QStringLiteral("/bin/ffmpeg")).symLinkTarget(), QStringLiteral("/usr/bin/ffmpeg"));
    EXPECT_TRUE(QFileInfo::exists(venv + QStringLiteral("/.kestova-ready-2")));
    const QByteArray loaded = "small.en|cpu|int8|" + QFile::encodeName(Workspace::root()) + "/.models\n";
    EXPECT_EQ(readFile(log), loaded);

    progress.clear();
    EXPECT_FALSE(Workspace::setUp(bundle, [&](const QString &text) { progress.append(text); }));
    EXPECT_EQ(progress, QStringList{QStringLiteral("Creating workspace…")});
    EXPECT_EQ(readFile(log), loaded);
}

} // namespace
