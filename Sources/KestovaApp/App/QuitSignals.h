#pragma once

#include <QCoreApplication>
#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program the way its Quit does: the
// handler only writes the signal's number to a socket, and the event loop
// reads it, logs it and calls `onQuit` (by default it quits the event
// loop), so that the usual way out runs (children stopped, the render queue
// saved, a scheduler pass stopped after its current item). One instance at
// a time; the default handlers come back when it is destroyed.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(std::function<void()> onQuit = &QCoreApplication::quit, QObject *parent = nullptr);
    ~QuitSignals() override;

private:
    void received();

    const std::function<void()> m_onQuit;
    int m_read = -1;
    QSocketNotifier *m_notifier = nullptr;
};
