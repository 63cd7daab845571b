#pragma once

// A shown window's next frame on screen: for a picture of what a change
// shows, in place of a guess at how long drawing it takes.

#include "WaitFor.h"

#include <QQuickWindow>

#include <atomic>
#include <memory>

// Asks `window` for a frame and waits until its render loop has put one on
// screen; false when none came (a window that isn't shown draws none).
inline bool waitForFrame(QQuickWindow &window, int timeoutMs = 30000)
{
    const auto swapped = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [swapped] { *swapped = true; }, Qt::DirectConnection);
    window.update();
    const bool drawn = waitFor([&] { return swapped->load(); }, timeoutMs);
    QObject::disconnect(connection);
    return drawn;
}
