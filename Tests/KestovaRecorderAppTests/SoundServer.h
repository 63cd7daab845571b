#pragma once

// A private PulseAudio for one test: a null sink ("kestova_test", whose
// monitor a stand-in call application records from) and a null source
// ("kestova_mic"), on a socket in a folder of the test's. Killed with the
// fixture.

#include "ChildProcess.h"
#include "WaitFor.h"

#include <QFile>
#include <QStandardPaths>

class SoundServer
{
public:
    static bool installed()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty();
    }

    // Starts the server with its socket in `folder`; false when it did not
    // come up.
    bool start(const QString &folder)
    {
        m_socket = folder + QStringLiteral("/native");
        if (!m_server.start(QStringLiteral("pulseaudio"),
                            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                             QStringLiteral("module-null-sink sink_name=kestova_test"), QStringLiteral("-L"),
                             QStringLiteral("module-null-source source_name=kestova_mic"), QStringLiteral("-L"),
                             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_socket}))
            return false;
        return waitFor([&] { return QFile::exists(m_socket) || !m_server.running(); }, 30000) && m_server.running();
    }

    // The value for PULSE_SERVER.
    QString address() const { return QStringLiteral("unix:") + m_socket; }
    QByteArray errors() { return m_server.process().readAllStandardError(); }
    // The server's process id, to stop and continue it.
    qint64 pid() const { return m_server.pid(); }

private:
    QString m_socket;
    ChildProcess m_server;
};
