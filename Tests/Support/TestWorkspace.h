#pragma once

#include "State/Workspace.h"
#include "TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifndef KESTOVA_WORKSPACE_TEMPLATE
#define KESTOVA_WORKSPACE_TEMPLATE ""
#endif

// A ready workspace in a private home, as set-up leaves it: the workspace
// template (without __pycache__), the job, output and template folders,
// pipeline/venv/bin/python → /usr/bin/python3, pipeline/venv/bin/ffmpeg →
// /usr/bin/ffmpeg and the ready marker. For tests where the real pipeline
// scripts run. Header-only, like every fixture of an application interface.
class TestWorkspace
{
public:
    TestWorkspace() { layOut(); }

    // The same in the workspace of the current home.
    static void layOut()
    {
        const QString root = Workspace::root();
        EXPECT_TRUE(QDir().mkpath(root));
        copyTree(QString::fromUtf8(KESTOVA_WORKSPACE_TEMPLATE), root);
        for (const char *sub : {"pipeline/venv/bin", "jobs", "output", "templates", "publish-queue/done", ".models"})
            EXPECT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QString::fromUtf8(sub)));
        EXPECT_TRUE(QDir().mkpath(Workspace::recordingsDir()));
        EXPECT_TRUE(
            QFile::link(QStringLiteral("/usr/bin/python3"), root + QStringLiteral("/pipeline/venv/bin/python")));
        EXPECT_TRUE(QFile::link(QStringLiteral("/usr/bin/ffmpeg"), root + QStringLiteral("/pipeline/venv/bin/ffmpeg")));
        QFile marker(root + QStringLiteral("/pipeline/venv/.kestova-ready-2"));
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
    }

    // For tests where what the reels show is not looked at: the workspace's
    // ffmpeg encodes with x264's quickest preset whatever preset it is asked
    // for (the pipeline tests' stand-in).
    static void encodeQuickly()
    {
        const QString ffmpeg = Workspace::root() + QStringLiteral("/pipeline/venv/bin/ffmpeg");
        QFile::remove(ffmpeg);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTOVA_SOURCE_DIR "/Tests/PipelineTests/ultrafast-ffmpeg"), ffmpeg));
    }

    const TempHome &home() const { return m_home; }
    QString root() const { return Workspace::root(); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

private:
    static void copyTree(const QString &from, const QString &to)
    {
        if (from.isEmpty() || !QFileInfo(from).isDir())
            return;
        QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString relative = QDir(from).relativeFilePath(source);
            if (relative.split(QLatin1Char('/')).contains(QStringLiteral("__pycache__")))
                continue;
            const QString target = to + QLatin1Char('/') + relative;
            if (it.fileInfo().isDir())
                EXPECT_TRUE(QDir().mkpath(target));
            else
                EXPECT_TRUE(QFile::copy(source, target)) << qPrintable(source);
        }
    }

    TempHome m_home;
};
