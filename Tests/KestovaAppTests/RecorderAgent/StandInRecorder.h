#pragma once

#include "RecorderBus.h"

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QUuid>

// What the stand-in answers on the bus, from its own thread.
class StandInRecorderPresence : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.veltrano.kestovarecorder.Presence")

public:
    mutable QMutex mutex;
    QStringList baseNames;
    QString pausedAfter;

public Q_SLOTS:
    QString Where() const { return KVSupport::RecorderBus::inTray; }
    bool NeedsAttention() const { return false; }
    QStringList Writing(QString &paused) const
    {
        const QMutexLocker lock(&mutex);
        paused = pausedAfter;
        return baseNames;
    }
};

// The recorder as the content program finds it on a (private) session bus:
// a connection of its own that owns the recorder's name and answers
// "Where", "NeedsAttention" and "Writing" as the recorder does, from a
// thread of its own, so that it answers while the test's main thread waits
// on something else (a program's window, a blocking question). To the bus
// it is another peer; its process is the test's.
class StandInRecorder
{
public:
    explicit StandInRecorder(const QString &busAddress)
        : m_name(QUuid::createUuid().toString(QUuid::WithoutBraces)),
          m_bus(QDBusConnection::connectToBus(busAddress, m_name)), m_presence(new StandInRecorderPresence)
    {
        m_registered =
            m_bus.registerService(KVSupport::RecorderBus::service) &&
            m_bus.registerObject(KVSupport::RecorderBus::objectPath, m_presence, QDBusConnection::ExportAllSlots);
        m_presence->moveToThread(&m_thread);
        m_thread.start();
    }
    ~StandInRecorder()
    {
        m_bus.unregisterObject(KVSupport::RecorderBus::objectPath);
        m_bus.unregisterService(KVSupport::RecorderBus::service);
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
        delete m_presence;
    }
    StandInRecorder(const StandInRecorder &) = delete;
    StandInRecorder &operator=(const StandInRecorder &) = delete;

    // It owns the name and answers on it.
    bool registered() const { return m_registered; }
    // What "Writing" answers from now on.
    void setWriting(const QStringList &baseNames, const QString &pausedAfter = {})
    {
        const QMutexLocker lock(&m_presence->mutex);
        m_presence->baseNames = baseNames;
        m_presence->pausedAfter = pausedAfter;
    }

private:
    QString m_name;
    QDBusConnection m_bus;
    StandInRecorderPresence *m_presence;
    QThread m_thread;
    bool m_registered = false;
};
