#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// SIGTERM (logout, `systemctl --user stop`), SIGINT (Ctrl-C in a terminal)
// and SIGHUP (the terminal or the session went away), delivered into the Qt
// event loop. The signal handler only writes the signal's number into a
// pipe; everything else happens on the main thread when the loop reads it.
// One instance at a time per process; its destruction restores the default
// handling.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // Whether the handlers are in place (a pipe could be made).
    bool isActive() const { return m_notifier != nullptr; }

    // "SIGTERM", "SIGINT", "SIGHUP"; "signal <n>" for any other.
    static QString name(int signalNumber);

Q_SIGNALS:
    // On the main thread, once per signal received.
    void received(int signalNumber);

private:
    void readPending();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
