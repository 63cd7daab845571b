#include "Platform/LaunchAtLogin.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(LaunchAtLogin, TogglesTheAutostartEntry)
{
    TempHome home;
    const QString entry = home.configHome() + QStringLiteral("/autostart/com.veltrano.kestovarecorder.desktop");
    ASSERT_EQ(LaunchAtLogin::entryPath(), entry);

    LaunchAtLogin login(QStringLiteral("/opt/kestova/bin/kestova-recorder"));
    EXPECT_FALSE(login.isEnabled());

    login.set(true);
    EXPECT_TRUE(login.isEnabled());
    EXPECT_FALSE(login.requiresApproval());
    EXPECT_EQ(login.lastError(), std::nullopt);
    const QByteArray text = readFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=/opt/kestova/bin/kestova-recorder\n"));

    EXPECT_TRUE(LaunchAtLogin(QStringLiteral("/x")).isEnabled()) << "a new object reads the entry";

    login.set(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(QFile::exists(entry));
    login.set(false); // nothing to remove is no failure
    EXPECT_EQ(login.lastError(), std::nullopt);
}

TEST(LaunchAtLogin, EntrySwitchedOffByTheDesktopIsNotEnabled)
{
    TempHome home;
    for (const QByteArray &off : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
        QDir().mkpath(home.configHome() + QStringLiteral("/autostart"));
        QFile file(LaunchAtLogin::entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=kestova-recorder\n" + off + "\n");
        file.close();
        EXPECT_FALSE(LaunchAtLogin().isEnabled()) << off.constData();
    }
}

TEST(LaunchAtLogin, ExecutablePathWithBlanksAndQuotesStaysOneArgument)
{
    // Quoted, with ", `, $ and \ escaped, then every \ doubled as a string
    // value; % doubled as it starts field codes.
    const QByteArray text = LaunchAtLogin::entryText(QStringLiteral("/home/a b/it's \"$HOME\"/100%/rec"));
    EXPECT_TRUE(text.contains("\nExec=\"/home/a b/it's \\\\\"\\\\$HOME\\\\\"/100%%/rec\"\n")) << text.constData();
}

TEST(LaunchAtLogin, FailureIsReportedUntilALaterChangeSucceeds)
{
    TempHome home;
    // A file where the autostart folder should be makes the write fail.
    QFile blocker(home.configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LaunchAtLogin login(QStringLiteral("/usr/bin/kestova-recorder"));
    login.set(true);
    ASSERT_TRUE(login.lastError());
    EXPECT_FALSE(login.lastError()->isEmpty());
    EXPECT_FALSE(login.isEnabled()) << "the flags show the system, not the request";

    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    login.set(true);
    EXPECT_EQ(login.lastError(), std::nullopt);
    EXPECT_TRUE(login.isEnabled());
}

} // namespace
