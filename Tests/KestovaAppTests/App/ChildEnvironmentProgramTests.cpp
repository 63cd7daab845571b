// What a program opened from the window finds in its environment, in the
// real `kestova` on an X server: run by the "ChildEnvironmentOnXvfb" test;
// skipped elsewhere.

#include "App/MainWindowProgram.h"
#include "ScopedVariable.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>

namespace {

using ChildEnvironmentProgram = MainWindowProgram;

// The graphics driver's index: its size, then 65,536 keys of 20 bytes.
constexpr qint64 indexBytes = 8 + 65536 * 20;
// A row's menu covers about 360 × 140 points.
constexpr int menuPixels = 10000;

// "Show in File Manager" where no file manager answers on the bus opens the
// folder with the desktop's xdg-open, a stand-in that notes its
// environment. It is the user's: the program's own driver keeps its cache
// (in the program's folder, or in the one the user names, guarded alike),
// but neither that folder, nor the cache turned off for want of room, nor
// the program's Qt settings reach the file manager. Before, every program
// started from the window inherited them, and a folder the user named was
// replaced by the program's without a word.
TEST_F(ChildEnvironmentProgram, AProgramOpenedFromTheWindowGetsTheUsersEnvironment)
{
    finishWizard();
    addRecordings();
    // The user's environment names none of them.
    std::list<ScopedVariable> unset;
    for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                             "MESA_GLSL_CACHE_DISABLE", "QSG_ATLAS_WIDTH", "QT_MEDIA_BACKEND"}) {
        unset.emplace_back(name, QByteArray());
        qunsetenv(name);
    }
    const QString bin = home.path(QStringLiteral("opener"));
    const QByteArray report = QFile::encodeName(home.path(QStringLiteral("opened-with")));
    writeFile(bin + QStringLiteral("/xdg-open"),
              "#!/bin/sh\nenv > '" + report + ".part'\nmv '" + report + ".part' '" + report + "'\n");
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString own = home.cacheHome() + QStringLiteral("/Kestova Content System");
    const QString mine = home.path(QStringLiteral("my shaders"));

    const struct
    {
        const char *name;
        QHash<QString, QString> environment;
        std::function<void()> before;
        QString index; // the driver's, backed whole; none where the cache is off
    } cases[] = {
        {"the program's own folder", {}, [] {}, own + QStringLiteral("/mesa_shader_cache/index")},
        {"the user's folder",
         {{QStringLiteral("MESA_SHADER_CACHE_DIR"), mine}},
         [] {},
         mine + QStringLiteral("/mesa_shader_cache/index")},
        {"the cache turned off for want of room for its index",
         {},
         [&] { QDir().mkpath(own + QStringLiteral("/mesa_shader_cache/index")); },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(own).removeRecursively());
        QFile::remove(QFile::decodeName(report));
        c.before();
        log.clear();
        consumed = 0;
        start(bin, c.environment);
        ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
        ASSERT_TRUE(keyToList());
        keys({QStringLiteral("Down")});
        ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + call));
        const QRect whole(QPoint(0, 0), x11.mapped(title).constFirst().geometry.size());
        const QImage withoutMenu = picture(whole);
        keys({QStringLiteral("Menu")});
        ASSERT_TRUE(waitForLargeChange(whole, withoutMenu, menuPixels)); // the row's menu is up
        keys({QStringLiteral("Down"), QStringLiteral("Return")});        // "Show in File Manager"
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(QFile::decodeName(report)); }))
            << log.mid(consumed).toStdString();

        QHash<QString, QString> seen;
        for (const QByteArray &line : readFile(QFile::decodeName(report)).split('\n'))
            seen.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                        QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
        EXPECT_EQ(seen.value(QStringLiteral("MESA_SHADER_CACHE_DIR"), QStringLiteral("<none>")),
                  c.environment.value(QStringLiteral("MESA_SHADER_CACHE_DIR"), QStringLiteral("<none>")));
        for (const char *name : {"MESA_SHADER_CACHE_DISABLE", "QSG_ATLAS_WIDTH", "QT_MEDIA_BACKEND"})
            EXPECT_FALSE(seen.contains(QString::fromLatin1(name))) << name;
        if (!c.index.isEmpty()) {
            EXPECT_EQ(QFileInfo(c.index).size(), indexBytes);
            EXPECT_EQ(QFileInfo::exists(own + QStringLiteral("/mesa_shader_cache")), c.index.startsWith(own));
        }

        keys({QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(generousWaitMs));
        EXPECT_EQ(program.exitCode(), 0);
    }
}

} // namespace
