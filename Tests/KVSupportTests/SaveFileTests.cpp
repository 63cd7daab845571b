#include "SaveFile.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes of this process beyond `bytes` fail (EFBIG), as they do on a full
// disk, while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{.rlim_cur = bytes, .rlim_max = m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// The bytes of a save that the disk refuses sit in the file's buffer until
// the commit: the old file must stay whole and the commit must fail, where
// Qt's own commit put an empty file in its place.
TEST(SaveFile, ACommitWhoseBytesCantBeWrittenKeepsTheOldFile)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/state.json");

    QSaveFile first(path);
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write("{\"old\": true}");
    ASSERT_TRUE(KVSupport::SaveFile::commit(first));
    ASSERT_EQ(contents(path), QByteArray("{\"old\": true}"));

    {
        const FileSizeLimit full(64);
        QSaveFile second(path);
        ASSERT_TRUE(second.open(QIODevice::WriteOnly));
        EXPECT_EQ(second.write(QByteArray(347, 'x')), 347) << "the bytes are only buffered";
        EXPECT_FALSE(KVSupport::SaveFile::commit(second));
        EXPECT_FALSE(second.errorString().isEmpty());
    }
    EXPECT_EQ(contents(path), QByteArray("{\"old\": true}"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("state.json")})
        << "no temporary file is left";
}
