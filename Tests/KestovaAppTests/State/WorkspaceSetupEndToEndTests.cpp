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

// The wheel maker the pipeline tests share: the stand-ins of imageio_ffmpeg
// and faster_whisper (which logs how the model was loaded).
QString wheelMaker()
{
    return QStringLiteral(KESTOVA_SOURCE_DIR "/Tests/PipelineTests/wheels.py");
}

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
    const Workspace::RunResult made = Workspace::run(QStringLiteral("/usr/bin/python3"), {wheelMaker(), wheels, log});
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
