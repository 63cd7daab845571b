#include "App/GraphicsDiskCache.h"

#include "ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 indexBytes = 8 + 65536 * 20;

class GraphicsDiskCacheTest : public ::testing::Test
{
protected:
    QString index() const { return cache.filePath(QStringLiteral("mesa_shader_cache/index")); }

    // The bytes the file's disk holds for it.
    static qint64 backed(const QString &path)
    {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
    }

    // A sparse file of `size` bytes holding `bytes` at `at`, as the driver
    // leaves its index.
    void sparse(qint64 size, qint64 at, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(cache.filePath(QStringLiteral("mesa_shader_cache"))));
        QFile file(index());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir cache;
    ScopedVariable folder{"MESA_SHADER_CACHE_DIR", QFile::encodeName(cache.path())};
    ScopedVariable disable{"MESA_SHADER_CACHE_DISABLE", QByteArray()};
    ScopedVariable disableOlder{"MESA_GLSL_CACHE_DISABLE", QByteArray()};
};

// With room on the disk the driver's index, made here when there is none,
// has every page on the disk before the driver maps it, and keeps the keys
// it holds; the cache stays on.
TEST_F(GraphicsDiskCacheTest, TheIndexGetsEveryPageAndKeepsItsKeys)
{
    EXPECT_FALSE(GraphicsDiskCache::prepare());
    EXPECT_EQ(QFileInfo(index()).size(), indexBytes);
    EXPECT_GE(backed(index()), indexBytes);
    QFile made(index());
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray(indexBytes, '\0'));
    made.close();

    const QByteArray key("a twenty-byte key...");
    ASSERT_NO_FATAL_FAILURE(sparse(indexBytes, 700000, key));
    ASSERT_LT(backed(index()), indexBytes);
    EXPECT_FALSE(GraphicsDiskCache::prepare());
    EXPECT_GE(backed(index()), indexBytes);
    QFile kept(index());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    ASSERT_TRUE(kept.seek(700000));
    EXPECT_EQ(kept.read(key.size()), key);
    EXPECT_TRUE(qgetenv("MESA_SHADER_CACHE_DISABLE").isEmpty());
}

// An index of another size is another driver version's: left as it is.
TEST_F(GraphicsDiskCacheTest, AnIndexOfAnotherSizeIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(sparse(4 * 1024 * 1024, 100, "key"));
    const qint64 before = backed(index());
    EXPECT_FALSE(GraphicsDiskCache::prepare());
    EXPECT_EQ(QFileInfo(index()).size(), 4 * 1024 * 1024);
    EXPECT_EQ(backed(index()), before);
}

} // namespace
