#include "FileList.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Type = FileList::Type;

const QByteArray digest(64, 'a');

TEST(FileList, ScanEncodeAndDecode)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("bin/tool")), "abc");
    QFile::setPermissions(dir.filePath(QStringLiteral("bin/tool")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(dir.filePath(FileList::listName), "not listed");
    writeFile(dir.filePath(FileList::signatureName), "not listed");
    writeFile(dir.filePath(QStringLiteral("share/") + FileList::listName), "listed below the top");
    QFile::link(QStringLiteral("../bin/tool"), dir.filePath(QStringLiteral("share/link")));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("share"))).constData(), 0750);

    const std::variant<FileList, QString> scanned = FileList::scan(dir.path());
    ASSERT_TRUE(std::holds_alternative<FileList>(scanned)) << std::get<QString>(scanned).toStdString();
    const FileList &list = std::get<FileList>(scanned);
    EXPECT_EQ(list.entries.keys(),
              (QStringList{QStringLiteral("bin"), QStringLiteral("bin/tool"), QStringLiteral("share"),
                           QStringLiteral("share/kestova-files.json"), QStringLiteral("share/link")}));
    EXPECT_EQ(list.entries.value(QStringLiteral("bin/tool")),
              (FileList::Entry{.type = Type::File,
                               .mode = 0700,
                               .sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                               .size = 3}));
    EXPECT_EQ(list.entries.value(QStringLiteral("share")), (FileList::Entry{.type = Type::Folder, .mode = 0750}));
    EXPECT_EQ(list.entries.value(QStringLiteral("share/link")),
              (FileList::Entry{.type = Type::Link, .target = QStringLiteral("../bin/tool")}));
    EXPECT_EQ(FileList::decode(list.encode()), list);
    EXPECT_EQ(list.encode(), FileList::decode(list.encode())->encode()) << "one encoding per list";
}

TEST(FileList, ScanRefusesWhatAProgramFolderNeverHolds)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0644), 0);
    const std::variant<FileList, QString> scanned = FileList::scan(dir.path());
    ASSERT_TRUE(std::holds_alternative<QString>(scanned));
    EXPECT_EQ(std::get<QString>(scanned), QStringLiteral("pipe: not a file, folder or link"));
    EXPECT_TRUE(std::holds_alternative<QString>(FileList::scan(dir.filePath(QStringLiteral("absent")))));
}

TEST(FileList, DecodingIsStrict)
{
    const auto file = [](const QByteArray &fields) { return R"({"files":{"a":{"type":"file",)" + fields + "}}}"; };
    const std::pair<const char *, QByteArray> unreadable[] = {
        {"not JSON", "files"},
        {"no files", R"({"list":{}})"},
        {"files not an object", R"({"files":[]})"},
        {"unknown type", R"({"files":{"a":{"type":"fifo"}}})"},
        {"short digest", file(R"("sha256":"abc","size":1,"mode":420)")},
        {"upper-case digest", file(R"("sha256":")" + digest.toUpper() + R"(","size":1,"mode":420)")},
        {"negative size", file(R"("sha256":")" + digest + R"(","size":-1,"mode":420)")},
        {"setuid mode", file(R"("sha256":")" + digest + R"(","size":1,"mode":2541)")},
        {"no mode", file(R"("sha256":")" + digest + R"(","size":1)")},
        {"empty link", R"({"files":{"a":{"type":"link","target":""}}})"},
        {"dot-dot path", R"({"files":{"a/../b":{"type":"folder","mode":493}}})"},
        {"absolute path", R"({"files":{"/etc":{"type":"folder","mode":493}}})"},
        {"empty part", R"({"files":{"a//b":{"type":"folder","mode":493}}})"},
    };
    for (const auto &[name, json] : unreadable) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileList::decode(json), std::nullopt);
    }
    EXPECT_TRUE(FileList::decode(file(R"("sha256":")" + digest + R"(","size":0,"mode":493)")));
    EXPECT_EQ(FileList::decode(R"({"files":{}})"), FileList{});
}

TEST(FileList, TheFirstDifferenceInPathOrder)
{
    const FileList::Entry folder{.type = Type::Folder, .mode = 0755};
    const FileList::Entry file{.type = Type::File, .mode = 0644, .sha256 = digest, .size = 1};
    FileList listed;
    listed.entries = {{QStringLiteral("a"), folder}, {QStringLiteral("a/x"), file}, {QStringLiteral("b"), file}};

    FileList same = listed;
    EXPECT_EQ(FileList::difference(listed, same), std::nullopt);

    FileList changed = listed;
    changed.entries[QStringLiteral("b")].size = 2;
    EXPECT_EQ(FileList::difference(listed, changed), QStringLiteral("changed: b"));

    FileList missing = listed;
    missing.entries.remove(QStringLiteral("a/x"));
    missing.entries[QStringLiteral("b")].size = 2;
    EXPECT_EQ(FileList::difference(listed, missing), QStringLiteral("missing: a/x"));

    FileList extra = listed;
    extra.entries.insert(QStringLiteral("a/w"), file);
    EXPECT_EQ(FileList::difference(listed, extra), QStringLiteral("extra: a/w"));
    extra.entries.remove(QStringLiteral("a/w"));
    extra.entries.insert(QStringLiteral("c"), folder);
    EXPECT_EQ(FileList::difference(listed, extra), QStringLiteral("extra: c"));
}

} // namespace
