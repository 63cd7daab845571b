#include "Platform/X11WindowList.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <utility>

namespace {

// Bounds the tree walk on a display without a window manager.
constexpr qsizetype maxWindows = 20000;

template <typename Reply> struct FreeReply
{
    void operator()(Reply *reply) const noexcept { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

} // namespace

// The one owner of the xcb connection and its EWMH atoms.
struct X11WindowList::Connection
{
    xcb_connection_t *xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection()
    {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (xcb)
            xcb_disconnect(xcb);
    }
};

X11WindowList::X11WindowList(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11WindowList::~X11WindowList() = default;

bool X11WindowList::sessionUsesX11()
{
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland")
        return false;
    return !(qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

bool X11WindowList::connect()
{
    if (m_connection && !xcb_connection_has_error(m_connection->xcb))
        return true;
    m_connection.reset();
    if (m_displayName.isEmpty() && (!sessionUsesX11() || qEnvironmentVariableIsEmpty("DISPLAY")))
        return false;
    auto connection = std::make_unique<Connection>();
    connection->xcb = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &connection->screen);
    if (!connection->xcb || xcb_connection_has_error(connection->xcb))
        return false;
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(connection->xcb, &connection->ewmh);
    if (!cookies || !xcb_ewmh_init_atoms_replies(&connection->ewmh, cookies, nullptr))
        return false;
    connection->ewmhReady = true;
    m_connection = std::move(connection);
    return true;
}

bool X11WindowList::isAvailable()
{
    return connect();
}

QList<quint32> X11WindowList::topLevelWindows()
{
    xcb_ewmh_connection_t *ewmh = &m_connection->ewmh;
    xcb_ewmh_get_windows_reply_t clients{};
    if (xcb_ewmh_get_client_list_reply(ewmh, xcb_ewmh_get_client_list(ewmh, m_connection->screen), &clients, nullptr)) {
        QList<quint32> list(clients.windows, clients.windows + clients.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&clients);
        return list;
    }
    // No window manager: every window in the tree, parents first.
    QList<quint32> list{ewmh->screens[m_connection->screen]->root};
    for (qsizetype i = 0; i < list.size() && list.size() < maxWindows; ++i) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection->xcb, xcb_query_tree(m_connection->xcb, list[i]), nullptr));
        if (!tree)
            continue;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        list.append(QList<quint32>(children, children + xcb_query_tree_children_length(tree.get())));
    }
    list.removeFirst();
    return list;
}

std::optional<QList<X11WindowList::Window>> X11WindowList::windows()
{
    if (!connect())
        return std::nullopt;
    xcb_ewmh_connection_t *ewmh = &m_connection->ewmh;
    const QList<quint32> ids = topLevelWindows();
    // Ask for every property first, then collect the answers: one round trip.
    QList<xcb_get_property_cookie_t> pidCookies;
    QList<xcb_get_property_cookie_t> nameCookies;
    pidCookies.reserve(ids.size());
    nameCookies.reserve(ids.size());
    for (quint32 id : ids) {
        pidCookies.append(xcb_ewmh_get_wm_pid(ewmh, id));
        nameCookies.append(xcb_ewmh_get_wm_name(ewmh, id));
    }
    QList<Window> result;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        uint32_t pid = 0;
        const bool hasPid = xcb_ewmh_get_wm_pid_reply(ewmh, pidCookies[i], &pid, nullptr);
        xcb_ewmh_get_utf8_strings_reply_t name{};
        QString title;
        if (xcb_ewmh_get_wm_name_reply(ewmh, nameCookies[i], &name, nullptr)) {
            title = QString::fromUtf8(name.strings, qsizetype(name.strings_len));
            xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        }
        if (hasPid && pid > 0 && pid <= uint32_t(INT32_MAX))
            result.append(Window{.pid = qint32(pid), .title = title});
    }
    if (xcb_connection_has_error(m_connection->xcb)) {
        m_connection.reset();
        return std::nullopt;
    }
    return result;
}
