#include "UserDefaults.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

ino_t inode(const QString &path)
{
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

// Values read back as written; writing the value a key already holds leaves
// the file alone (the program writes some keys at every start), and another
// value replaces the file.
TEST(UserDefaults, TheSameValueIsNotWrittenAgain)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("app/defaults.ini")));
    const QJsonArray list{QStringLiteral("a"), 1};
    defaults.setValue(QStringLiteral("flag"), true);
    defaults.setValue(QStringLiteral("list"), list);
    const ino_t written = inode(defaults.filePath());
    ASSERT_NE(written, ino_t(0));

    defaults.setValue(QStringLiteral("flag"), true);
    defaults.setValue(QStringLiteral("list"), list);
    EXPECT_EQ(inode(defaults.filePath()), written);

    defaults.setValue(QStringLiteral("flag"), false);
    EXPECT_NE(inode(defaults.filePath()), written);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("flag")), false);
    EXPECT_EQ(defaults.value(QStringLiteral("list")), QJsonValue(list));
}
