#include "Tray/ContentAppLauncher.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

constexpr int generousWaitMs = 30000;

// The content application as the bus sees it.
class FakeContentApp : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    int activations = 0;

public Q_SLOTS:
    void Activate(const QVariantMap &) { ++activations; }
};

class ContentAppLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_bus.address().isEmpty()); }

    QDBusConnection connect() { return m_bus.connect(); }

    // A stand-in executable in `folder` that leaves a marker when it runs.
    QString installStandIn(const QString &folder)
    {
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/kestova");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$#\" > '" + marker().toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString marker() const { return m_dir.filePath(QStringLiteral("started")); }
    QString folder(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
};

} // namespace

TEST_F(ContentAppLauncherTest, aContentAppOnTheBusIsActivatedAndNothingIsStarted)
{
    QDBusConnection service = connect();
    FakeContentApp app;
    ASSERT_TRUE(service.registerService(QString::fromUtf16(ContentAppLauncher::applicationId)));
    ASSERT_TRUE(service.registerObject(QString::fromUtf16(ContentAppLauncher::objectPath), &app,
                                       QDBusConnection::ExportAllSlots));
    installStandIn(folder(QStringLiteral("bin")));

    ContentAppLauncher(connect(), folder(QStringLiteral("bin"))).open();

    EXPECT_TRUE(QTest::qWaitFor([&] { return app.activations == 1; }, generousWaitMs));
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker()));
}

TEST_F(ContentAppLauncherTest, withoutAnAnswerOnTheBusItsExecutableIsStartedWithoutArguments)
{
    struct Case
    {
        const char *name;
        QString programFolder;
        QStringList searchPaths;
        QString installedIn;
    };
    const Case cases[] = {
        {"beside the recorder",
         folder(QStringLiteral("bin")),
         {folder(QStringLiteral("path"))},
         folder(QStringLiteral("bin"))},
        {"on the search path",
         folder(QStringLiteral("empty")),
         {folder(QStringLiteral("path"))},
         folder(QStringLiteral("path"))},
    };
    for (const Case &c : cases) {
        QFile::remove(marker());
        QDir(folder(QStringLiteral("bin"))).removeRecursively();
        QDir(folder(QStringLiteral("path"))).removeRecursively();
        const QString installed = installStandIn(c.installedIn);
        const ContentAppLauncher launcher(connect(), c.programFolder, c.searchPaths);
        EXPECT_EQ(launcher.executable(), installed) << c.name;

        launcher.open();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(marker());
                return file.open(QIODevice::ReadOnly) && file.readAll() == "0\n";
            },
            generousWaitMs))
            << c.name;
    }
}

TEST_F(ContentAppLauncherTest, nothingToOpenTellsTheCaller)
{
    const ContentAppLauncher launcher(connect(), folder(QStringLiteral("empty")), {folder(QStringLiteral("none"))});
    EXPECT_TRUE(launcher.executable().isEmpty());
    bool told = false;
    launcher.open([&] { told = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, generousWaitMs));
    EXPECT_FALSE(QFile::exists(marker()));
}

#include "ContentAppLauncherTests.moc"
