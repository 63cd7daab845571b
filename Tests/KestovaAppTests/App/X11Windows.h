#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

// The X server's view of other programs' windows, as a user (or a window
// manager) sees them: found by title, their mapped state and size, and the
// close request a title bar's close button sends. For tests run on Xvfb.
class X11Windows
{
public:
    X11Windows() : m_connection(xcb_connect(nullptr, nullptr), xcb_disconnect)
    {
        if (xcb_connection_has_error(m_connection.get()))
            m_connection.reset();
    }

    bool connected() const { return m_connection != nullptr; }

    struct Window
    {
        xcb_window_t id = 0;
        bool mapped = false;
        QRect geometry;
    };

    // Every top-level window whose WM_NAME is `title`.
    QList<Window> find(const QString &title) const
    {
        QList<Window> found;
        xcb_connection_t *c = m_connection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), std::free);
        if (!tree)
            return found;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (name(children[i]) != title)
                continue;
            Window window{.id = children[i], .mapped = false, .geometry = {}};
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), std::free);
            window.mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr), std::free);
            if (geometry)
                window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            found.append(window);
        }
        return found;
    }

    // The mapped windows titled `title`.
    QList<Window> mapped(const QString &title) const
    {
        QList<Window> shown;
        for (const Window &window : find(title)) {
            if (window.mapped)
                shown.append(window);
        }
        return shown;
    }

    // A resize as a user's drag would ask for it (there is no window
    // manager on Xvfb to do it).
    void resize(xcb_window_t window, int width, int height) const
    {
        xcb_connection_t *c = m_connection.get();
        const uint32_t size[] = {uint32_t(width), uint32_t(height)};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(c);
    }

    // WM_DELETE_WINDOW, as the close button of a title bar sends it.
    void requestClose(xcb_window_t window) const
    {
        xcb_connection_t *c = m_connection.get();
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(c);
    }

private:
    QString name(xcb_window_t window) const
    {
        xcb_connection_t *c = m_connection.get();
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, false, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
            std::free);
        if (!reply)
            return {};
        return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }

    xcb_atom_t atom(const char *name) const
    {
        xcb_connection_t *c = m_connection.get();
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr), std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
};
