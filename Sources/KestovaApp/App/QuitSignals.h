#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the windowed program the way its Quit
// does: the handler only writes the signal's number to a socket, and the
// event loop reads it, logs it and quits, so that the usual way out runs
// (children stopped, the render queue saved). One instance at a time; the
// default handlers come back when it is destroyed.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

private:
    void received();

    int m_read = -1;
    QSocketNotifier *m_notifier = nullptr;
};
