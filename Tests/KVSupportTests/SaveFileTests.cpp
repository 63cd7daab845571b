#include "SaveFile.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>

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
TEST(SaveFile, ASaveWhoseBytesCantBeWrittenKeepsTheOldFile)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/state.json");

    ASSERT_FALSE(KVSupport::SaveFile::write(path, "{\"old\": true}"));
    ASSERT_EQ(contents(path), QByteArray("{\"old\": true}"));

    {
        // 347 bytes stay in the file's buffer until the save ends.
        const FileSizeLimit full(64);
        const std::optional<KVSupport::SaveFile::Failure> failure =
            KVSupport::SaveFile::write(path, QByteArray(347, 'x'));
        ASSERT_TRUE(failure);
        EXPECT_FALSE(failure->message.isEmpty());
    }
    EXPECT_EQ(contents(path), QByteArray("{\"old\": true}"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("state.json")})
        << "no temporary file is left";
}
