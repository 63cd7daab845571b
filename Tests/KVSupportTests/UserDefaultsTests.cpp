#include "UserDefaults.h"

#include "CapturedLog.h"
#include "FileSizeLimit.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

ino_t inode(const QString &path)
{
    struct stat status
    {
    };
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

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A start on a nearly full disk: a write that can't be made whole leaves
// the preferences as they were (before, the save put a cut file in their
// place, and the next write one key in an empty file), and says so.
TEST(UserDefaults, AWriteThatCantBeMadeWholeLeavesTheFileAsItWas)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("app/defaults.ini")));
    ASSERT_FALSE(defaults.setEntry(QStringLiteral("onboarding.v1"),
                                   QByteArray(R"({"current":"done","completed":["updates"],"complete":true})")));
    ASSERT_FALSE(defaults.setValue(QStringLiteral("autoTranscribe"), false));
    ASSERT_FALSE(defaults.setValue(QStringLiteral("autoFindReels"), false));
    const QByteArray before = bytesOf(defaults.filePath());
    const QStringList files = listing(home.filePath(QStringLiteral("app")));

    for (const rlim_t room : {rlim_t(0), rlim_t(before.size())}) {
        SCOPED_TRACE(room);
        CapturedLog log;
        std::optional<UserDefaults::Failure> failure;
        {
            const FileSizeLimit full(room);
            failure = defaults.setValue(QStringLiteral("autoFindSince"), 7.5e8);
        }
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->message.startsWith(QStringLiteral("Couldn't save the setting: ")))
            << failure->message.toStdString();
        EXPECT_EQ(bytesOf(defaults.filePath()), before);
        EXPECT_EQ(listing(home.filePath(QStringLiteral("app"))), files);
        EXPECT_EQ(defaults.value(QStringLiteral("autoFindSince")), QJsonValue(QJsonValue::Undefined));
        EXPECT_TRUE(log.captured().join(u'\n').contains(QStringLiteral("Couldn't save autoFindSince in ")));
    }
    // With room again the write is made, the rest kept.
    EXPECT_FALSE(defaults.setValue(QStringLiteral("autoFindSince"), 7.5e8));
    EXPECT_EQ(defaults.value(QStringLiteral("autoFindSince")), QJsonValue(7.5e8));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("autoTranscribe")), false);
    EXPECT_TRUE(defaults.entry(QStringLiteral("onboarding.v1")).toByteArray().contains("\"complete\":true"));
}

// A preferences file that is there but can't be read is no empty one: it
// reads as no value, says why, a write is refused and the file kept (random
// bytes were read as keys of junk, then either written back in its place or
// refused with the blame put on the temporary folder). One that reads in
// part is set aside whole, and the keys that read go on with the change.
TEST(UserDefaults, AFileThatDoesNotReadIsNeverWrittenOver)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("app"));
    const QString path = folder + QStringLiteral("/defaults.ini");
    const QString unreadable = path + QStringLiteral(" can't be read; fix or remove it.");
    // Bytes of no text, the same at every run.
    QByteArray noise(3000, 0);
    quint32 state = 80;
    for (char &byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    const struct
    {
        const char *name;
        std::function<void()> make;
        QString why;
    } refused[] = {
        // Permissions stop no root; a link to itself can't be opened by anyone.
        {"a link that can't be opened", [&] { ASSERT_TRUE(QFile::link(path, path)); },
         QString::fromLocal8Bit(std::strerror(ELOOP))},
        {"a folder in its place", [&] { ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/kept"))); },
         QString::fromLocal8Bit(std::strerror(EISDIR))},
        {"bytes that are not text", [&] { writeBytes(path, noise); }, QStringLiteral("its bytes are not text")},
        {"text with a NUL in it", [&] { writeBytes(path, QByteArray("[General]\nautoTranscribe=false\n\0", 32)); },
         QStringLiteral("its bytes are not text")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make();
        const QStringList files = listing(folder);
        const QByteArray bytes = bytesOf(path);
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.unreadable(), c.why);
        EXPECT_EQ(defaults.keys(), QStringList());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("autoTranscribe")), std::nullopt);
        const CapturedLog log;
        for (const std::optional<UserDefaults::Failure> &failure :
             {defaults.setValue(QStringLiteral("autoTranscribe"), false), defaults.remove(QStringLiteral("x"))}) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message, unreadable);
        }
        EXPECT_EQ(listing(folder), files + QStringList{QStringLiteral("defaults.lock")});
        EXPECT_EQ(bytesOf(path), bytes);
        EXPECT_TRUE(QFileInfo(path).isSymLink() || QFileInfo::exists(path + QStringLiteral("/kept")) ||
                    QFileInfo(path).isFile());
        // The log gives the true reason.
        const QString said = log.captured().join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("Couldn't save autoTranscribe in %1: %2").arg(path, c.why)))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("temporary folder"))) << said.toStdString();
    }
    // Missing is no reason.
    QDir(folder).removeRecursively();
    EXPECT_EQ(UserDefaults(path).unreadable(), std::nullopt);

    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray damaged = "[General]\nautoFindReels=false\n\x01\x02 not a setting\nautoTranscribe=false\n";
    writeBytes(path, damaged);
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.unreadable(), std::nullopt);
    EXPECT_FALSE(defaults.setValue(QStringLiteral("settings.section"), QStringLiteral("brand")));
    const QStringList aside = QDir(folder).entryList({QStringLiteral("defaults.ini.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(bytesOf(folder + u'/' + aside.first()), damaged);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("autoFindReels")), false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("autoTranscribe")), false);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("settings.section")), QStringLiteral("brand"));
}

// Removing the last key is a write like any other (no file is made for
// the empty text).
TEST(UserDefaults, TheLastKeyCanBeRemoved)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("app/defaults.ini")));
    ASSERT_FALSE(defaults.setValue(QStringLiteral("systemCheck.passed"), QStringLiteral("1.1.0")));
    EXPECT_FALSE(defaults.remove(QStringLiteral("systemCheck.passed")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("systemCheck.passed")), std::nullopt);
}

// Each write is read back at once, also when the file keeps its size and
// the writes follow each other within a millisecond, as they do in a home
// in memory (tmpfs, taken here where the machine has one).
TEST(UserDefaults, EveryWriteIsReadBack)
{
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir home(QFileInfo(memory).isDir() ? memory + QStringLiteral("/defaults-XXXXXX")
                                                 : QDir::tempPath() + QStringLiteral("/defaults-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const ScopedVariable temporary("TMPDIR", QFile::encodeName(home.path()));
    UserDefaults defaults(home.filePath(QStringLiteral("app/defaults.ini")));
    for (int i = 0; i < 40; ++i) {
        const QString value = i % 2 ? QStringLiteral("general") : QStringLiteral("buffers");
        ASSERT_FALSE(defaults.setValue(QStringLiteral("settings.section"), value));
        ASSERT_EQ(defaults.stringValue(QStringLiteral("settings.section")), value) << i;
    }
}

namespace {

// How many lines of the log say that `key` wasn't saved.
qsizetype refusals(const CapturedLog &log, const QString &key)
{
    return log.captured().filter(QStringLiteral("Couldn't save %1 in ").arg(key)).size();
}

} // namespace

// A write refused because the file can't be read is not tried again (nor
// logged again) while the file stays as it was: the program asked for the
// same change about once a second for the whole session, each time a line
// in the log. Changed, the file is tried at the next write.
TEST(UserDefaults, ARefusedWriteIsTriedAgainOnlyOnceTheFileChanges)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("app/defaults.ini"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("app"))));
    writeBytes(path, QByteArray("[General]\n\xff\xfe\n"));
    UserDefaults defaults(path);
    const CapturedLog log;
    for (int i = 0; i < 5; ++i) {
        const std::optional<UserDefaults::Failure> failure =
            defaults.setValue(QStringLiteral("recorder.legacyLoginItemRemoved"), true);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, path + QStringLiteral(" can't be read; fix or remove it."));
        EXPECT_FALSE(failure->keptForSession);
    }
    EXPECT_TRUE(defaults.remove(QStringLiteral("autoFindSince")));
    EXPECT_EQ(refusals(log, QStringLiteral("recorder.legacyLoginItemRemoved")), 1);
    EXPECT_EQ(refusals(log, QStringLiteral("autoFindSince")), 1);
    EXPECT_EQ(defaults.value(QStringLiteral("recorder.legacyLoginItemRemoved")), QJsonValue(QJsonValue::Undefined));

    writeBytes(path, "[General]\nautoTranscribe=false\n");
    EXPECT_FALSE(defaults.setValue(QStringLiteral("recorder.legacyLoginItemRemoved"), true));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("recorder.legacyLoginItemRemoved")), true);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("autoTranscribe")), false);
}

// A folder that can't be written (left root's by a start with sudo): a
// change is refused and the file kept, but the change holds for this
// process, read back by every reader of the file, and the folder is named;
// the refusal is logged once a key. Before, each change sprang back, so
// that a wizard step that waits for an answer could not be left. Given
// back, the folder takes the next write.
TEST(UserDefaults, AFolderThatCantBeWrittenKeepsChangesForTheSession)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("app"));
    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    ASSERT_FALSE(defaults.setValue(QStringLiteral("settings.section"), QStringLiteral("general")));
    ASSERT_FALSE(defaults.setValue(QStringLiteral("systemCheck.passedVersion"), QStringLiteral("1.0")));
    const QByteArray before = bytesOf(defaults.filePath());
    UnwritableFolder unwritable(folder);
    if (unwritable.unavailable())
        GTEST_SKIP() << unwritable.unavailable()->toStdString();
    EXPECT_EQ(defaults.unreadable(), std::nullopt);
    const std::optional<UserDefaults::Unwritable> why = defaults.unwritable();
    ASSERT_TRUE(why);
    EXPECT_EQ(why->folder, folder);
    EXPECT_EQ(why->error, EACCES);
    EXPECT_EQ(why->reason, QString::fromLocal8Bit(std::strerror(EACCES)));

    const CapturedLog log;
    const QString consent = QStringLiteral("onboarding.consentAcknowledged");
    for (const bool answer : {true, false, true}) {
        const std::optional<UserDefaults::Failure> failure = defaults.setValue(consent, answer);
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->keptForSession);
        EXPECT_EQ(UserDefaults(defaults.filePath()).boolValue(consent), answer);
    }
    // The same value again is still not saved.
    EXPECT_TRUE(defaults.setValue(consent, true));
    EXPECT_TRUE(defaults.remove(QStringLiteral("settings.section")));
    EXPECT_EQ(defaults.value(QStringLiteral("settings.section")), QJsonValue(QJsonValue::Undefined));
    QStringList keys = defaults.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{consent, QStringLiteral("systemCheck.passedVersion")}));
    EXPECT_EQ(refusals(log, consent), 1);
    EXPECT_EQ(refusals(log, QStringLiteral("settings.section")), 1);
    EXPECT_EQ(bytesOf(defaults.filePath()), before);

    unwritable.giveBack();
    EXPECT_FALSE(defaults.unwritable());
    EXPECT_FALSE(defaults.setValue(consent, true));
    EXPECT_EQ(UserDefaults(defaults.filePath()).boolValue(consent), true);
    EXPECT_TRUE(bytesOf(defaults.filePath()).contains("onboarding.consentAcknowledged=true"));
}

namespace {

// What the file holds, read apart from this process's session.
QMap<QString, QString> fileValues(const QString &path)
{
    QTemporaryDir copy;
    const QString read = copy.filePath(QStringLiteral("read.ini"));
    writeBytes(read, bytesOf(path));
    QSettings settings(read, QSettings::IniFormat);
    QMap<QString, QString> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

} // namespace

// Choices kept for the session over a folder that couldn't be written go
// into the file once it can be: all of them, when asked (at quit, or when
// the program sees the folder given back) and with the next write of any
// key; a key that another program wrote since keeps its value. Before,
// only the key written next was saved, and the rest were lost at quit.
TEST(UserDefaults, ChoicesKeptForTheSessionAreWrittenOnceTheFolderCanBe)
{
    const struct
    {
        const char *name;
        std::function<std::optional<UserDefaults::Failure>(UserDefaults &)> write;
        QMap<QString, QString> added;
    } ways[] = {
        {"asked", [](UserDefaults &defaults) { return defaults.writeKept(); }, {}},
        {"with another key",
         [](UserDefaults &defaults) { return defaults.setValue(QStringLiteral("mainWindow.width"), 1300); },
         {{QStringLiteral("mainWindow.width"), QStringLiteral("1300")}}},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("app"));
        UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
        ASSERT_FALSE(defaults.setValue(QStringLiteral("settings.section"), QStringLiteral("general")));
        ASSERT_FALSE(defaults.setValue(QStringLiteral("autoTranscribe"), true));
        ASSERT_FALSE(defaults.setValue(QStringLiteral("autoFindReels"), true));
        std::optional<UnwritableFolder> unwritable(std::in_place, folder);
        if (unwritable->unavailable())
            GTEST_SKIP() << unwritable->unavailable()->toStdString();
        for (const auto &[key, value] : {std::pair{QStringLiteral("onboarding.consentAcknowledged"), QJsonValue(true)},
                                         {QStringLiteral("autoTranscribe"), QJsonValue(false)},
                                         {QStringLiteral("autoFindReels"), QJsonValue(false)},
                                         {QStringLiteral("settings.section"), QJsonValue(QJsonValue::Undefined)}}) {
            const std::optional<UserDefaults::Failure> failure = defaults.setValue(key, value);
            ASSERT_TRUE(failure && failure->keptForSession);
        }
        unwritable.reset(); // given back by the user, while the program runs
        // Another program turns automatic finding on again meanwhile.
        const QByteArray theirs = bytesOf(defaults.filePath()).replace("autoFindReels=true", "autoFindReels=1");
        writeBytes(defaults.filePath(), theirs);

        EXPECT_FALSE(way.write(defaults));
        QMap<QString, QString> expected{{QStringLiteral("onboarding.consentAcknowledged"), QStringLiteral("true")},
                                        {QStringLiteral("autoTranscribe"), QStringLiteral("false")},
                                        {QStringLiteral("autoFindReels"), QStringLiteral("1")}};
        expected.insert(way.added);
        EXPECT_EQ(fileValues(defaults.filePath()), expected);
        // Nothing is held back any more: the file's values are read.
        EXPECT_EQ(defaults.value(QStringLiteral("autoFindReels")), QJsonValue(1));
        EXPECT_FALSE(defaults.writeKept());
    }
}
