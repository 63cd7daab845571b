#include "Views/Recording/FileManager.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "Views/Recording/FileManagerService.h"
#include "WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(FileManager, RevealAsksTheFileManagerElseOpensTheFolder)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QList<QUrl> opened;
    FileManager files(bus.connect(), [&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QSignalSpy refused(&files, &FileManager::refused);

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
    EXPECT_TRUE(refused.isEmpty());
}

// A desktop with no application for the address: each action says so with
// the place, once.
TEST(FileManager, ARefusedAddressIsToldWithItsPlace)
{
    QList<QUrl> asked;
    FileManager files(QDBusConnection(QStringLiteral("none")), [&](const QUrl &url) {
        asked.append(url);
        return false;
    });
    QSignalSpy refused(&files, &FileManager::refused);
    const auto told = [&] {
        const QList<QVariant> last = refused.takeLast();
        return std::pair{last.at(0).toString(), last.at(1).toString()};
    };

    files.open(QStringLiteral("/work space/output"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(told(), std::pair(FileManager::noOpenerMessage, QStringLiteral("/work space/output")));

    // No file manager on the bus and no application for the folder: one file
    // is named itself, several by their folder.
    files.reveal({QStringLiteral("/videos/Kestova/a.mp4")});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(told(), std::pair(FileManager::noFileManagerMessage, QStringLiteral("/videos/Kestova/a.mp4")));
    files.reveal({QStringLiteral("/out/x/A_one.mp4"), QStringLiteral("/out/x/B_two.mp4")});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(told(), std::pair(FileManager::noFileManagerMessage, QStringLiteral("/out/x")));
    EXPECT_EQ(asked.last(), QUrl::fromLocalFile(QStringLiteral("/out/x")));

    files.reveal({});
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(FileManager::shared(), &files);
}

} // namespace
