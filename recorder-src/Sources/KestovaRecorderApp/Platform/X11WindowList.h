#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct xcb_connection_t;

// The top-level windows of an X11 display with their owning process and
// title (EWMH _NET_WM_PID and _NET_WM_NAME). Under a window manager the list
// is _NET_CLIENT_LIST; without one the window tree is walked. Under a
// Wayland session there is no list at all: titles are then unreadable.
// Main thread only; every call is a short round trip to the X server.
class X11WindowList
{
public:
    struct Window
    {
        qint32 pid = 0;
        QString title;
    };

    // `displayName` empty: $DISPLAY.
    explicit X11WindowList(QByteArray displayName = {});
    ~X11WindowList();
    X11WindowList(const X11WindowList &) = delete;
    X11WindowList &operator=(const X11WindowList &) = delete;

    // False in a Wayland session (XDG_SESSION_TYPE "wayland", or
    // WAYLAND_DISPLAY set without DISPLAY).
    static bool sessionUsesX11();

    // True when the display answers (connects again after a broken
    // connection).
    bool isAvailable();

    // The windows that carry a pid, in the display's order; absent when the
    // display does not answer.
    std::optional<QList<Window>> windows();

private:
    struct Connection;
    bool connect();
    QList<quint32> topLevelWindows();

    QByteArray m_displayName;
    std::unique_ptr<Connection> m_connection;
};
