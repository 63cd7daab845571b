#pragma once

// A view's window on a real X server (Xvfb), driven by keys that go through
// the X server (xdotool's XTEST), as a keyboard sends them. For the
// "…OnXvfb" suites. Header-only.

#include "StillImage.h"
#include "WaitFor.h"

#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace XKeys {

inline void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Shows the window and gives it the keyboard.
inline void show(QQuickWindow *window)
{
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
    ASSERT_TRUE(waitFor([&] { return window->isActive(); }));
}

// One key (or chord, "ctrl+Return") pressed and released.
inline void key(const QString &name)
{
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    QTest::qWait(50);
}

inline void type(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// Tab until `item` has the keyboard; false when it is never reached.
inline bool tabTo(QQuickItem *item, int most = 40)
{
    for (int i = 0; i < most && item && !item->hasActiveFocus(); ++i)
        key(QStringLiteral("Tab"));
    return item && waitFor([&] { return item->hasActiveFocus(); }, 2000);
}

// The window as drawn once animations settled, saved (`saveStillPng`); the path.
inline QString savePng(QQuickWindow *window, const QString &name)
{
    return saveStillPng([&] { return window->grabWindow(); }, name);
}

} // namespace XKeys
