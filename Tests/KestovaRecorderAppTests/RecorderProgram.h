#pragma once

// The real recorder program on a private session: a session bus, a sound
// server, the stand-in devices, and a process named "zoom" that records from
// the sound server as a call application does. With what a test reads back:
// the recordings folder, its growing movie, the recorder's log.

#include "ChildProcess.h"
#include "MediaFiles.h"
#include "PrivateSessionBus.h"
#include "SoundServer.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

class RecorderProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SoundServer::installed())
            GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_FALSE(m_session.address().isEmpty());
        ASSERT_TRUE(m_sound.start(m_home.path(QString()))) << m_sound.errors().constData();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session.address());
        environment.insert(QStringLiteral("PULSE_SERVER"), m_sound.address());
        environment.insert(QStringLiteral("KESTOVA_STANDIN_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // A call application as the sound server sees it: a program named
    // "zoom" that records.
    bool startCall(ChildProcess &call)
    {
        const QString zoom = m_home.path(QStringLiteral("zoom"));
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("pacat")), zoom) ||
            !QFile::setPermissions(zoom, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        call.process().setStandardOutputFile(QProcess::nullDevice());
        return call.start(zoom, {QStringLiteral("--record"), QStringLiteral("--device=kestova_test.monitor")},
                          environment());
    }

    QString folder() const { return m_home.videos() + QStringLiteral("/Kestova"); }
    QStringList sidecars() const { return QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files); }
    QString recorderLog() const
    {
        return QString::fromUtf8(readFile(m_home.stateHome() + QStringLiteral("/Kestova Recorder/recorder.log")));
    }

    TempHome m_home;
    PrivateSessionBus m_session;
    SoundServer m_sound;
};
