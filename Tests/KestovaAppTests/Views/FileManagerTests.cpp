#include "Views/FileManager.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "Views/FileManagerService.h"
#include "WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace {

TEST(FileManager, RevealAsksTheFileManagerElseOpensTheFolder)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QList<QUrl> opened;
    FileManager files(bus.connect(), [&](const QUrl &url) { opened.append(url); });

    // No file manager on the bus: the folder opens.
    files.reveal({QStringLiteral("/videos/Kestova/a b.mp4")});
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/videos/Kestova"))});

    // With one, it shows the file selected and nothing opens.
    QDBusConnection serviceSide = bus.connect();
    FileManagerService service;
    ASSERT_TRUE(serviceSide.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &service));
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    opened.clear();
    files.reveal({QStringLiteral("/videos/Kestova/a b.mp4")});
    ASSERT_TRUE(waitFor([&] { return !service.shown.isEmpty(); }));
    EXPECT_EQ(service.shown, QStringList{QStringLiteral("file:///videos/Kestova/a%20b.mp4")});
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());

    // "Open in Default Player" hands the file itself to the desktop.
    files.open(QStringLiteral("/videos/Kestova/a.m4a"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/videos/Kestova/a.m4a"))});
}

} // namespace
