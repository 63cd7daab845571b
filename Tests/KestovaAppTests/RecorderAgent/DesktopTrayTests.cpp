#include "RecorderAgent/DesktopTray.h"

#include "PrivateSessionBus.h"

#include <QGuiApplication>
#include <QTest>
#include <QtConcurrent>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace {

// A desktop's StatusNotifier watcher as the bus sees it: whether a host
// (the panel that draws the icons) has registered with it.
class FakeStatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    bool host = false;
    bool hostRegistered() const { return host; }
};

// The test's program draws on no X server (offscreen): only the watcher
// can tell of a tray here.
TEST(DesktopTray, ShowsATrayOnlyWhereAWatcherHasAHostRegistered)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const DesktopTray tray(bus.connect());
    // The question blocks: asked off the main thread, which serves the fake.
    const auto ask = [&] {
        QFuture<bool> answer = QtConcurrent::run([&] { return tray.shows(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 30000));
        return answer.result();
    };
    EXPECT_FALSE(ask()); // no watcher on the bus

    QDBusConnection desktop = bus.connect();
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                       QDBusConnection::ExportAllProperties));
    EXPECT_FALSE(ask()); // a watcher, but nothing draws the icons
    watcher.host = true;
    EXPECT_TRUE(ask());

    EXPECT_FALSE(DesktopTray(std::nullopt).shows());
}

// On an X server with no tray (Xvfb), another client taking the screen's
// tray selection, as an XEmbed tray does, makes one show; gone, it doesn't.
// Run by the "DesktopTrayOnXvfb" test; skipped elsewhere.
TEST(DesktopTrayOnX, AnXEmbedTrayOwningTheScreensSelectionShows)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server";
    EXPECT_FALSE(DesktopTray(std::nullopt).shows());

    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> tray(xcb_connect(nullptr, &screenNumber),
                                                                            &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(tray.get()), 0);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(tray.get()));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screen);
    const xcb_window_t window = xcb_generate_id(tray.get());
    xcb_create_window(tray.get(), XCB_COPY_FROM_PARENT, window, screen.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            tray.get(), xcb_intern_atom(tray.get(), 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr),
        &std::free);
    ASSERT_TRUE(atom);
    xcb_set_selection_owner(tray.get(), window, atom->atom, XCB_CURRENT_TIME);
    // A round trip: the server has taken the request before the question.
    std::free(xcb_get_selection_owner_reply(tray.get(), xcb_get_selection_owner(tray.get(), atom->atom), nullptr));
    EXPECT_TRUE(DesktopTray(std::nullopt).shows());

    xcb_destroy_window(tray.get(), window);
    std::free(xcb_get_selection_owner_reply(tray.get(), xcb_get_selection_owner(tray.get(), atom->atom), nullptr));
    EXPECT_FALSE(DesktopTray(std::nullopt).shows());
}

} // namespace

#include "DesktopTrayTests.moc"
