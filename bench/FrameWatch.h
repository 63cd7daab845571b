#pragma once

// What the start-up benchmarks time: a window's frames as they are swapped.
// Prints, as CLOCK_REALTIME nanoseconds (run-startup-bench.sh subtracts the
// moment before exec):
//   "frame <ns>"    the swap of the first frame that counts;
//   "settled <ns>"  the swap of the last frame before the window goes quiet
//                   (nothing drawn for `quietMs`);
//   "peak_kb <KiB>" the process's peak resident memory by then;
// then ends the application. Only Qt is used, so that a baseline that links
// nothing of the program can share it.
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

class FrameWatch : public QObject
{
public:
    // Quiet this long after a frame, the window counts as settled.
    static constexpr int quietMs = 1500;
    // A window that never settles (an endless animation) ends the run.
    static constexpr int giveUpMs = 30000;

    enum class Until { firstFrame, settled };

    // A frame counts when `shown` was true as its scene was synchronised
    // (the main thread is blocked during that step); set it from the main
    // thread once the window shows what is being waited for.
    FrameWatch(QQuickWindow *window, Until until, std::shared_ptr<std::atomic<bool>> shown)
        : QObject(window), m_shown(std::move(shown))
    {
        connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [synced = m_synced, shown = m_shown] { *synced = shown->load(); }, Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, window,
            [synced = m_synced, lastSwap = m_lastSwap, until] {
                if (!synced->load())
                    return;
                const qint64 now = realtimeNs();
                if (lastSwap->exchange(now) == 0) {
                    std::printf("frame %lld\n", static_cast<long long>(now));
                    std::fflush(stdout);
                    if (until == Until::firstFrame)
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
        if (until == Until::settled) {
            connect(&m_poll, &QTimer::timeout, this, &FrameWatch::poll);
            m_poll.start(50);
        }
    }

    static qint64 realtimeNs()
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }

private:
    void poll()
    {
        const qint64 last = m_lastSwap->load();
        const qint64 now = realtimeNs();
        if (last != 0 && now - last > qint64(quietMs) * 1000000) {
            std::printf("settled %lld\npeak_kb %lld\n", static_cast<long long>(last), peakKb());
            std::fflush(stdout);
            m_poll.stop();
            QCoreApplication::exit(0);
        } else if (now - m_started > qint64(giveUpMs) * 1000000) {
            std::fprintf(stderr, "the window never settled\n");
            m_poll.stop();
            QCoreApplication::exit(1);
        }
    }

    // The process's peak resident memory so far (VmHWM), in KiB.
    static long long peakKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }

    std::shared_ptr<std::atomic<bool>> m_shown;
    std::shared_ptr<std::atomic<bool>> m_synced = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<qint64>> m_lastSwap = std::make_shared<std::atomic<qint64>>(0);
    const qint64 m_started = realtimeNs();
    QTimer m_poll;
};
