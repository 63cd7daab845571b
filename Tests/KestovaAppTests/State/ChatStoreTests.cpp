#include "State/ChatStore.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QByteArray emptyChat = R"({"messages": []})";

ChatRecord oneMessage(const QString &text)
{
    return {.messages = {{.role = QStringLiteral("user"),
                          .text = text,
                          .date = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC)}}};
}

int mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TEST(ChatStore, LoadsEveryFileEndingInJsonExactly)
{
    QTemporaryDir dir;
    const ChatStore store(dir.filePath(QStringLiteral("chats")));
    bool everyFileRead = false;
    EXPECT_TRUE(store.loadAll(&everyFileRead).isEmpty()); // no folder yet
    EXPECT_TRUE(everyFileRead);

    const QString chats = store.dir();
    writeFile(chats + QStringLiteral("/a.json"), emptyChat);
    writeFile(chats + QStringLiteral("/b.JSON"), emptyChat);
    writeFile(chats + QStringLiteral("/.hidden.json"), emptyChat);
    writeFile(chats + QStringLiteral("/c.d.json"), emptyChat);
    writeFile(chats + QStringLiteral("/.a.json.Xy12ab"), emptyChat); // an interrupted write's temporary
    writeFile(chats + QStringLiteral("/damaged.json"), "{\"messages\": [");
    writeFile(chats + QStringLiteral("/no-messages.json"), "{}");
    QDir().mkpath(chats + QStringLiteral("/folder.json"));

    const QHash<QString, ChatRecord> loaded = store.loadAll(&everyFileRead);
    EXPECT_FALSE(everyFileRead); // the render queue's catch-up waits for a full read
    QStringList stems = loaded.keys();
    stems.sort();
    EXPECT_EQ(stems, (QStringList{QStringLiteral(".hidden"), QStringLiteral("a"), QStringLiteral("c.d")}));
    EXPECT_EQ(loaded.value(QStringLiteral("a")), ChatRecord{});
    EXPECT_EQ(readFile(chats + QStringLiteral("/damaged.json")), QByteArray("{\"messages\": [")); // left alone
}

TEST(ChatStore, SavesPrivatelyAndReplacesWhole)
{
    QTemporaryDir dir;
    const ChatStore store(dir.filePath(QStringLiteral("state/chats")));
    writeFile(dir.filePath(QStringLiteral("state/chats/s.json")), "{ not json");

    store.save(oneMessage(QStringLiteral("first")), QStringLiteral("s"));
    store.save(oneMessage(QStringLiteral("second")), QStringLiteral("s"));

    EXPECT_EQ(mode(store.dir()), 0700);
    EXPECT_EQ(mode(store.dir() + QStringLiteral("/s.json")), 0600);
    EXPECT_EQ(store.loadAll().value(QStringLiteral("s")), oneMessage(QStringLiteral("second")));
    // The file that did not decode was set aside by the first save, not
    // overwritten; the second save replaced a good file.
    const QStringList files = QDir(store.dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_EQ(files.at(0), QStringLiteral("s.json"));
    EXPECT_TRUE(files.at(1).startsWith(QStringLiteral("s.json.damaged-")));
    EXPECT_EQ(readFile(store.dir() + u'/' + files.at(1)), QByteArray("{ not json"));
}

TEST(ChatStore, RefusesAStemThatIsNotOneFileName)
{
    QTemporaryDir dir;
    const ChatStore store(dir.filePath(QStringLiteral("state/chats")));
    for (const QString &stem :
         {QStringLiteral("../escape"), QStringLiteral(""), QStringLiteral(".."), QStringLiteral("a/b")})
        store.save(oneMessage(QStringLiteral("x")), stem);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("state/escape.json"))));
    EXPECT_TRUE(store.loadAll().isEmpty());
}

} // namespace
