#include "ReleaseArchive.h"

#include "FileList.h"
#include "ProgramFixture.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One entry of a hand-made archive.
struct Item
{
    QByteArray path;
    mode_t type = AE_IFREG;
    int perm = 0644;
    QByteArray data{};
    QByteArray link{};     // a symbolic link's target
    QByteArray hardlink{}; // a hard link's target
};

enum class Filter { Zstd, Xz, Gzip, None };

void writeArchive(const QString &path, const QList<Item> &items, Filter filter = Filter::Zstd)
{
    archive *out = archive_write_new();
    archive_write_set_format_pax_restricted(out);
    switch (filter) {
    case Filter::Zstd:
        archive_write_add_filter_zstd(out);
        break;
    case Filter::Xz:
        archive_write_add_filter_xz(out);
        break;
    case Filter::Gzip:
        archive_write_add_filter_gzip(out);
        break;
    case Filter::None:
        break;
    }
    ASSERT_EQ(archive_write_open_filename(out, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Item &item : items) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.constData());
        archive_entry_set_filetype(entry, item.type);
        archive_entry_set_perm(entry, item.perm);
        if (item.type == AE_IFREG && item.hardlink.isEmpty())
            archive_entry_set_size(entry, item.data.size());
        if (!item.link.isEmpty())
            archive_entry_set_symlink(entry, item.link.constData());
        if (!item.hardlink.isEmpty())
            archive_entry_set_hardlink(entry, item.hardlink.constData());
        ASSERT_EQ(archive_write_header(out, entry), ARCHIVE_OK) << item.path.toStdString();
        if (!item.data.isEmpty())
            archive_write_data(out, item.data.constData(), item.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

// Every path below `root`, links not followed.
QStringList tree(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

class ReleaseArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(destination);
        writeFile(canary + QStringLiteral("/keep.txt"), "canary");
    }

    // The refusal of extracting `archive`; "<extracted>" when it was taken.
    QString refusalOf(const QByteArray &key, const ReleaseArchive::Limits &limits = {}) const
    {
        const std::optional<AppUpdate::Failure> failure = ReleaseArchive::extract(archive, destination, key, limits);
        return failure ? failure->detail : QStringLiteral("<extracted>");
    }
    void emptyDestination() const
    {
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
    }

    QTemporaryDir dir;
    // Shape refusals come before any key is needed.
    const QByteArray anyKey = QByteArray(32, '\0');
    const QString archive = dir.filePath(QStringLiteral("Kestova-1.4.tar.zst"));
    const QString destination = dir.filePath(QStringLiteral(".kv-update/1.4.extract-x"));
    // A folder beside the destination that a hostile archive aims at.
    const QString canary = dir.filePath(QStringLiteral(".kv-update/canary"));
};

TEST_F(ReleaseArchiveTest, PackedFoldersComeBackAsTheyWere)
{
    const QString folder = dir.filePath(QStringLiteral("install"));
    writeFile(folder + QStringLiteral("/bin/kestova"), "program");
    QFile::setPermissions(folder + QStringLiteral("/bin/kestova"),
                          QFile::permissions(folder + QStringLiteral("/bin/kestova")) | QFileDevice::ExeOwner);
    writeFile(folder + QStringLiteral("/share/kestova/a b.txt"), QByteArray(3 * 1024 * 1024, 'x'));
    QFile::link(QStringLiteral("../bin/kestova"), folder + QStringLiteral("/share/kestova-link"));
    QDir().mkpath(folder + QStringLiteral("/share/empty"));
    const SigningPair signer;
    ASSERT_EQ(ReleaseBuilder::signFolder(folder, QStringLiteral("1.4"), signer.pem), std::nullopt);

    for (const ReleaseArchive::Compression compression :
         {ReleaseArchive::Compression::Zstd, ReleaseArchive::Compression::Xz}) {
        SCOPED_TRACE(int(compression));
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        ASSERT_EQ(ReleaseArchive::pack(folder, QStringLiteral("Kestova Content System"), archive, compression),
                  std::nullopt);
        ASSERT_EQ(ReleaseArchive::extract(archive, destination, signer.publicKey), std::nullopt);
        const std::variant<FileList, QString> before = FileList::scan(folder);
        const std::variant<FileList, QString> after =
            FileList::scan(destination + QStringLiteral("/Kestova Content System"));
        ASSERT_TRUE(std::holds_alternative<FileList>(after));
        EXPECT_EQ(std::get<FileList>(after), std::get<FileList>(before));
    }
}

// Each archive aims at something outside its folder or at what a program
// folder never holds: refused, and nothing lands beside the destination.
TEST_F(ReleaseArchiveTest, HostileArchivesAreRefused)
{
    const QByteArray top = "Kestova Content System";
    const Item folder{.path = top, .type = AE_IFDIR, .perm = 0755};
    struct Case
    {
        const char *name;
        QList<Item> items;
        QString refusal;
    };
    const QList<Case> cases = {
        {"dot-dot",
         {folder, {.path = top + "/../canary/keep.txt", .data = "x"}},
         QStringLiteral("\"Kestova Content System/../canary/keep.txt\" is not a plain relative path")},
        {"absolute",
         {{.path = QFile::encodeName(canary) + "/new.txt", .data = "x"}},
         QStringLiteral("is not a plain relative path")},
        {"link out",
         {folder, {.path = top + "/out", .type = AE_IFLNK, .perm = 0777, .link = QFile::encodeName(canary)}},
         QStringLiteral("\"Kestova Content System/out\" links outside its folder")},
        {"link up",
         {folder, {.path = top + "/up", .type = AE_IFLNK, .perm = 0777, .link = "../canary"}},
         QStringLiteral("links outside its folder")},
        {"write through a link",
         {folder,
          {.path = top + "/sub", .type = AE_IFDIR, .perm = 0755},
          {.path = top + "/inside", .type = AE_IFLNK, .perm = 0777, .link = "sub"},
          {.path = top + "/inside/file", .data = "x"}},
         QStringLiteral("\"Kestova Content System/inside/file\" goes through the link \"Kestova Content "
                        "System/inside\"")},
        // b resolves to the top folder, so a, read as text inside, is above it;
        // refused whichever of the two comes first.
        {"a chain of links",
         {folder,
          {.path = top + "/x", .type = AE_IFDIR, .perm = 0755},
          {.path = top + "/x/y", .type = AE_IFDIR, .perm = 0755},
          {.path = top + "/x/y/b", .type = AE_IFLNK, .perm = 0777, .link = "../.."},
          {.path = top + "/a", .type = AE_IFLNK, .perm = 0777, .link = "x/y/b/../../.."}},
         QStringLiteral("\"Kestova Content System/a\" links outside its folder")},
        {"a chain of links, the outer one first",
         {folder,
          {.path = top + "/a", .type = AE_IFLNK, .perm = 0777, .link = "x/y/b/../../../canary"},
          {.path = top + "/x", .type = AE_IFDIR, .perm = 0755},
          {.path = top + "/x/y", .type = AE_IFDIR, .perm = 0755},
          {.path = top + "/x/y/b", .type = AE_IFLNK, .perm = 0777, .link = "../.."}},
         QStringLiteral("\"Kestova Content System/a\" links outside its folder")},
        {"two top folders",
         {folder, {.path = "Other/file", .data = "x"}},
         QStringLiteral("\"Other/file\" is outside the folder \"Kestova Content System\"")},
        {"hard link",
         {folder, {.path = top + "/a", .data = "x"}, {.path = top + "/b", .hardlink = top + "/a"}},
         QStringLiteral("\"Kestova Content System/b\" is a hard link")},
        {"FIFO",
         {folder, {.path = top + "/pipe", .type = AE_IFIFO}},
         QStringLiteral("\"Kestova Content System/pipe\" is not a file, folder or link")},
        {"device",
         {folder, {.path = top + "/disk", .type = AE_IFBLK, .perm = 0600}},
         QStringLiteral("is not a file, folder or link")},
        {"setuid",
         {folder, {.path = top + "/bin", .perm = 04755, .data = "x"}},
         QStringLiteral("\"Kestova Content System/bin\" has a setuid, setgid or sticky bit")},
        {"sticky folder",
         {{.path = top, .type = AE_IFDIR, .perm = 01777}},
         QStringLiteral("has a setuid, setgid or sticky bit")},
        {"the same file twice",
         {folder, {.path = top + "/a", .data = "x"}, {.path = top + "/a", .data = "y"}},
         QStringLiteral("\"Kestova Content System/a\" appears twice")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        writeArchive(archive, c.items);
        const QString refusal = refusalOf(anyKey);
        EXPECT_TRUE(refusal.contains(c.refusal)) << refusal.toStdString();
        EXPECT_TRUE(tree(destination).isEmpty()) << tree(destination).join(u' ').toStdString();
        EXPECT_EQ(tree(canary), QStringList{QStringLiteral("keep.txt")});
        EXPECT_EQ(readFile(canary + QStringLiteral("/keep.txt")), "canary");
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(dir.path()).entryList(all, QDir::Name),
                  (QStringList{QStringLiteral(".kv-update"), QStringLiteral("Kestova-1.4.tar.zst")}));
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral(".kv-update"))).entryList(all, QDir::Name),
                  (QStringList{QStringLiteral("1.4.extract-x"), QStringLiteral("canary")}));
    }
}

TEST_F(ReleaseArchiveTest, LimitsAndFormats)
{
    QList<Item> many{{.path = "app", .type = AE_IFDIR, .perm = 0755}};
    for (int i = 0; i < 12; ++i)
        many.append({.path = "app/" + QByteArray::number(i), .data = "12345678901"});
    writeArchive(archive, many);
    EXPECT_EQ(refusalOf(anyKey, {.entries = 10, .bytes = 1000}), QStringLiteral("more than 10 entries"));
    EXPECT_EQ(refusalOf(anyKey, {.entries = 100, .bytes = 100}), QStringLiteral("more than 100 bytes"));

    for (const Filter filter : {Filter::Gzip, Filter::None}) {
        writeArchive(archive, {{.path = "app", .type = AE_IFDIR, .perm = 0755}}, filter);
        EXPECT_TRUE(refusalOf(anyKey).startsWith(QStringLiteral("not a tar archive compressed with zstd or xz")));
    }
    writeArchive(archive, {}, Filter::Xz);
    EXPECT_EQ(refusalOf(anyKey), QStringLiteral("the archive is empty"));
    writeFile(archive, "not an archive at all");
    EXPECT_EQ(refusalOf(anyKey),
              QStringLiteral("not a tar archive compressed with zstd or xz (Unrecognized archive format)"));
    EXPECT_TRUE(ReleaseArchive::extract(dir.filePath(QStringLiteral("absent.tar.zst")), destination, anyKey));
}

// A small archive that unpacks to far more than its list allows: without
// a list, with a file larger than its listed size, with a list signed by
// another key. Each is refused before a byte is written.
TEST_F(ReleaseArchiveTest, AnArchiveBombWritesNothing)
{
    const SigningPair signer;
    const QString folder = dir.filePath(QStringLiteral("build/Kestova Content System"));
    const qint64 bomb = 256LL * 1024 * 1024;
    const auto inflate = [&](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray zeros(4 * 1024 * 1024, '\0');
        for (qint64 written = 0; written < bomb; written += zeros.size())
            file.write(zeros);
    };
    const auto packed = [&] {
        ASSERT_EQ(ReleaseArchive::pack(folder, QStringLiteral("Kestova Content System"), archive,
                                       ReleaseArchive::Compression::Zstd),
                  std::nullopt);
        EXPECT_LT(QFileInfo(archive).size(), 1024 * 1024);
    };
    struct Case
    {
        const char *name;
        std::function<void()> make;
        AppUpdate::Failure failure;
    };
    const std::vector<Case> cases = {
        {"no list",
         [&] {
             makeProgram(folder, QStringLiteral("1.4"), signer.pem);
             QFile::remove(folder + u'/' + FileList::listName);
             QFile::remove(folder + u'/' + FileList::signatureName);
             inflate(folder + QStringLiteral("/share/kestova/notes.txt"));
         },
         AppUpdate::Failure::signatureInvalid(QStringLiteral("unreadable"))},
        {"larger than listed",
         [&] {
             makeProgram(folder, QStringLiteral("1.4"), signer.pem);
             inflate(folder + QStringLiteral("/share/kestova/notes.txt"));
         },
         AppUpdate::Failure::signatureInvalid(QStringLiteral("changed: share/kestova/notes.txt"))},
        {"listed by another key",
         [&] {
             makeProgram(folder, QStringLiteral("1.4"), signer.pem);
             inflate(folder + QStringLiteral("/share/kestova/notes.txt"));
             ASSERT_EQ(ReleaseBuilder::signFolder(folder, QStringLiteral("1.4"), makeSigningKey()), std::nullopt);
         },
         AppUpdate::Failure::identityMismatch(QStringLiteral("signed with another key"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        c.make();
        packed();
        emptyDestination();
        EXPECT_EQ(ReleaseArchive::extract(archive, destination, signer.publicKey), c.failure);
        EXPECT_TRUE(tree(destination).isEmpty()) << tree(destination).join(u' ').toStdString();
    }
}

} // namespace
