#include "App/GraphicsDiskCache.h"

#include "State/CommandRunner.h"

#include "ScopedVariable.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 indexBytes = 8 + 65536 * 20;

class GraphicsDiskCacheTest : public ::testing::Test
{
protected:
    QString own() const { return cache.filePath(QStringLiteral("Kestova Content System")); }
    QString index() const { return own() + QStringLiteral("/mesa_shader_cache/index"); }
    QString shared() const { return cache.filePath(QStringLiteral("mesa_shader_cache/index")); }

    // The bytes the file's disk holds for it.
    static qint64 backed(const QString &path)
    {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
    }

    // A sparse file of `size` bytes holding `bytes` at `at`, as the driver
    // leaves an index it stretched.
    static void sparse(const QString &path, qint64 size, qint64 at, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The driver's cache is on, in the program's own folder, with an index
    // of the driver's size that the disk backs whole.
    void expectWholeIndex() const
    {
        EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DIR"), QFile::encodeName(own()));
        EXPECT_TRUE(qgetenv("MESA_SHADER_CACHE_DISABLE").isEmpty());
        EXPECT_EQ(QFileInfo(index()).size(), indexBytes);
        EXPECT_GE(backed(index()), indexBytes);
    }

    // What a program started now finds in its environment.
    static QMap<QString, QString> startedProgramSees()
    {
        const CommandRunner::Result env =
            CommandRunner::run(QStringLiteral("/usr/bin/env"), {}, CommandRunner::ErrorOutput::Discarded);
        EXPECT_TRUE(env.succeeded());
        QMap<QString, QString> variables;
        for (const QString &line : env.output.split(u'\n', Qt::SkipEmptyParts))
            variables.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        return variables;
    }

    GraphicsDiskCacheTest()
    {
        // A user who named no folder for the driver, and left its cache on.
        for (const char *name :
             {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"})
            qunsetenv(name);
    }

    QTemporaryDir cache;
    ScopedVariable cacheHome{"XDG_CACHE_HOME", QFile::encodeName(cache.path())};
    // Put back as they were after the test.
    ScopedVariable folder{"MESA_SHADER_CACHE_DIR", QByteArray()};
    ScopedVariable folderOlder{"MESA_GLSL_CACHE_DIR", QByteArray()};
    ScopedVariable disable{"MESA_SHADER_CACHE_DISABLE", QByteArray()};
    ScopedVariable disableOlder{"MESA_GLSL_CACHE_DISABLE", QByteArray()};
};

// The program's own index, made when there is none, has every page on the
// disk before the driver maps it, and one with holes keeps the keys it
// holds as it gets them; the folder the user's other programs share gets
// nothing.
TEST_F(GraphicsDiskCacheTest, TheIndexGetsEveryPageAndKeepsItsKeys)
{
    EXPECT_FALSE(GraphicsDiskCache::prepare());
    expectWholeIndex();
    EXPECT_TRUE(readFile(index()) == QByteArray(indexBytes, '\0')) << "not empty";

    const QByteArray key("a twenty-byte key...");
    ASSERT_NO_FATAL_FAILURE(sparse(index(), indexBytes, 700000, key));
    ASSERT_LT(backed(index()), indexBytes);
    EXPECT_FALSE(GraphicsDiskCache::prepare());
    expectWholeIndex();
    EXPECT_EQ(readFile(index()).mid(700000, key.size()), key);
    EXPECT_FALSE(QFileInfo::exists(shared()));
}

// An index of another size (another driver version's, or damage), which the
// driver would stretch to its own size with holes, is replaced by an empty
// one backed whole. The same in the shared folder is left as it is.
TEST_F(GraphicsDiskCacheTest, AnIndexOfAnotherSizeIsReplaced)
{
    QByteArray random(100, '\0');
    QRandomGenerator(87).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const struct
    {
        const char *name;
        QByteArray bytes;
        qint64 size;
    } cases[] = {
        {"4,096 zero bytes", QByteArray(4096, '\0'), 4096},
        {"100 random bytes", random, 100},
        {"a larger sparse one", "key", 4 * 1024 * 1024},
    };
    for (const auto &index : cases) {
        SCOPED_TRACE(index.name);
        for (const QString &path : {this->index(), shared()})
            ASSERT_NO_FATAL_FAILURE(sparse(path, index.size, 0, index.bytes));
        const QByteArray before = readFile(shared());
        EXPECT_FALSE(GraphicsDiskCache::prepare());
        expectWholeIndex();
        EXPECT_TRUE(readFile(this->index()) == QByteArray(indexBytes, '\0')) << "not empty";
        EXPECT_TRUE(readFile(shared()) == before) << "the shared index changed";
        EXPECT_EQ(QDir(QFileInfo(this->index()).path()).entryList(QDir::Files), QStringList{QStringLiteral("index")});
    }
}

// The cache is off for the session, with the driver told so, when the
// index can't be backed whole, and when the disk is full at the start.
TEST_F(GraphicsDiskCacheTest, WithoutRoomForTheIndexTheCacheIsOff)
{
    ASSERT_TRUE(QDir().mkpath(index())); // a folder where the index belongs: no file can take its place
    EXPECT_TRUE(GraphicsDiskCache::prepare());
    EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DISABLE"), "true");
    ASSERT_TRUE(QDir(index()).removeRecursively());

    qunsetenv("MESA_SHADER_CACHE_DISABLE");
    const SmallFileSystem disk(cache.path(), 1024 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    EXPECT_TRUE(GraphicsDiskCache::prepare());
    EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DISABLE"), "true");
    EXPECT_FALSE(QFileInfo::exists(index()));
}

// Turned off by the user, by either name the driver reads: nothing is made.
TEST_F(GraphicsDiskCacheTest, ACacheTheUserTurnedOffIsLeftAlone)
{
    for (const char *name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        SCOPED_TRACE(name);
        qunsetenv("MESA_SHADER_CACHE_DISABLE");
        const ScopedVariable off(name, "1");
        EXPECT_FALSE(GraphicsDiskCache::prepare());
        EXPECT_FALSE(QFileInfo::exists(own()));
    }
}

// A folder the user named for the driver, by either name it reads, stays
// the driver's, and its index is guarded as the program's own would be (one
// of another size replaced, the new one backed whole); the program's own
// folder is not made. What the program sets for its driver is its own: a
// program it starts through its runner gets the user's environment, with
// neither the program's folder nor the cache turned off. Before, the
// user's folder was replaced by the program's without a word, and every
// program started from it inherited the program's variables.
TEST_F(GraphicsDiskCacheTest, TheUsersFolderIsKeptAndStartedProgramsGetTheUsersEnvironment)
{
    EXPECT_FALSE(GraphicsDiskCache::prepare());
    expectWholeIndex();
    QMap<QString, QString> seen = startedProgramSees();
    EXPECT_FALSE(seen.contains(QStringLiteral("MESA_SHADER_CACHE_DIR")));
    ASSERT_TRUE(QDir(own()).removeRecursively());

    const QString mine = cache.filePath(QStringLiteral("my shaders"));
    const QString theirs = mine + QStringLiteral("/mesa_shader_cache/index");
    for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
        SCOPED_TRACE(name);
        qunsetenv("MESA_SHADER_CACHE_DIR");
        const ScopedVariable named(name, QFile::encodeName(mine));
        ASSERT_NO_FATAL_FAILURE(sparse(theirs, 4096, 0, "key"));
        EXPECT_FALSE(GraphicsDiskCache::prepare());
        EXPECT_EQ(qgetenv(name), QFile::encodeName(mine));
        EXPECT_FALSE(qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"));
        EXPECT_EQ(QFileInfo(theirs).size(), indexBytes);
        EXPECT_GE(backed(theirs), indexBytes);
        EXPECT_FALSE(QFileInfo::exists(own()));
        seen = startedProgramSees();
        EXPECT_EQ(seen.value(QString::fromLatin1(name)), mine);
        EXPECT_EQ(seen.contains(QStringLiteral("MESA_SHADER_CACHE_DIR")), name == std::string("MESA_SHADER_CACHE_DIR"));
    }

    // Turned off by the program, for want of room for the index there.
    qunsetenv("MESA_SHADER_CACHE_DIR");
    ASSERT_TRUE(QDir().mkpath(index()));
    EXPECT_TRUE(GraphicsDiskCache::prepare());
    EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DISABLE"), "true");
    seen = startedProgramSees();
    EXPECT_FALSE(seen.contains(QStringLiteral("MESA_SHADER_CACHE_DISABLE")));
    EXPECT_FALSE(seen.contains(QStringLiteral("MESA_SHADER_CACHE_DIR")));
}

// A driver whose index is of another size stretches the program's index to
// its own size with holes as it starts: those are given their blocks, its
// keys kept.
TEST_F(GraphicsDiskCacheTest, AnIndexTheDriverStretchedIsBackedWhole)
{
    const QByteArray key("a twenty-byte key...");
    ASSERT_NO_FATAL_FAILURE(sparse(index(), 3 * 1024 * 1024, 2 * 1024 * 1024, key));
    GraphicsDiskCache::backDriverIndex();
    EXPECT_EQ(QFileInfo(index()).size(), 3 * 1024 * 1024);
    EXPECT_GE(backed(index()), 3 * 1024 * 1024);
    EXPECT_EQ(readFile(index()).mid(2 * 1024 * 1024, key.size()), key);
}

} // namespace
