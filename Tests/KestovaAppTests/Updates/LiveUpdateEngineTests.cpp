#include "Updates/LiveUpdateEngine.h"

#include "CapturedLog.h"
#include "FileDigest.h"
#include "FileList.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "ReleaseArchive.h"
#include "ReleaseBuilder.h"
#include "ResidentMemory.h"
#include "Updates/ReleaseFixture.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using AppUpdate::Failure;
using AppUpdate::Release;
using Prepared = std::variant<QString, Failure>;

class LiveUpdateEngineTest : public ReleaseFixture::Fixture
{
protected:
    // A preparation from a worker thread, as the centre runs it; the
    // progress it reported is kept.
    Prepared prepare(LiveUpdateEngine &engine, const Release &release, const QUrl &from = {})
    {
        fractions.clear();
        const QUrl source = from.isEmpty() ? QUrl(release.url) : from;
        return QtConcurrent::run([&] {
                   return engine.prepare(release, source, [this](double fraction) {
                       QMutexLocker lock(&mutex);
                       fractions.append(fraction);
                   });
               })
            .result();
    }
    // The archive written by hand at `path` as the release on offer, its
    // bytes queued on the server.
    Release offer(const QString &path)
    {
        const Release offered{.version = QStringLiteral("1.4"),
                              .url = server.url(QStringLiteral("/releases/Kestova-1.4.tar.zst")).toString(),
                              .sha256 = QString::fromLatin1(std::get<QByteArray>(FileDigest::sha256Hex(path)))};
        server.enqueue(archive(offered));
        return offered;
    }
    static QString stagedOf(const Prepared &prepared)
    {
        if (const Failure *failure = std::get_if<Failure>(&prepared)) {
            ADD_FAILURE() << failure->description().toStdString();
            return {};
        }
        return std::get<QString>(prepared);
    }
    static Failure failureOf(const Prepared &prepared)
    {
        if (const QString *staged = std::get_if<QString>(&prepared)) {
            ADD_FAILURE() << "staged at " << staged->toStdString();
            return {};
        }
        return std::get<Failure>(prepared);
    }

    QMutex mutex;
    QList<double> fractions;
};

// The build as `cmake --install` lays it out, released with zstd and with
// xz, downloaded through a redirect between two maker hosts, checked and
// staged beside the program; nothing else stays behind.
TEST_F(LiveUpdateEngineTest, InstalledReleasesAreStaged)
{
    const QString installed = home.path(QStringLiteral("install"));
    QElapsedTimer timer;
    timer.start();
    ReleaseFixture::installBuild(installed);
    ASSERT_TRUE(QFileInfo(installed + QStringLiteral("/bin/kestova-update-helper")).isExecutable());
    LiveUpdateEngine engine(config());

    for (const bool xz : {false, true}) {
        SCOPED_TRACE(xz ? "xz" : "zstd");
        const QString version = xz ? QStringLiteral("1.5") : QStringLiteral("1.4");
        const Release made = release(installed, version, xz);
        EXPECT_TRUE(made.url.endsWith(xz ? QStringLiteral(".tar.xz") : QStringLiteral(".tar.zst")));
        QUrl other = QUrl(made.url);
        other.setHost(QStringLiteral("localhost"));
        HttpsTestServer::Reply hop = HttpsTestServer::reply(302);
        hop.headers.append({"Location", other.toEncoded()});
        server.enqueue(hop);
        server.enqueue(archive(made));

        const QString staged = stagedOf(prepare(engine, made));
        EXPECT_EQ(staged, home.path(QStringLiteral("Programs/.kv-update/") + version +
                                    QStringLiteral("/Kestova Content System")));
        EXPECT_EQ(ProgramFolder::checkSignature(staged, signer.publicKey), std::nullopt);
        EXPECT_EQ(ProgramFolder::checkInfo(staged, version), std::nullopt);
        EXPECT_TRUE(QFileInfo(staged + QStringLiteral("/bin/kestova")).isExecutable());
        ASSERT_FALSE(fractions.isEmpty());
        EXPECT_LE(*std::max_element(fractions.cbegin(), fractions.cend()), 1.0);
        EXPECT_EQ(leftovers(), QStringList{QStringLiteral(".kv-update/") + version});
        engine.discard(staged);
        EXPECT_TRUE(leftovers().isEmpty());
    }
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(config().downloadFolder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::cout << "installed, released twice and staged twice in " << timer.elapsed() << " ms\n";
}

// Each way a download or its contents can be wrong: the failure, and
// nothing left behind.
TEST_F(LiveUpdateEngineTest, RefusedReleases)
{
    const QString folder = home.path(QStringLiteral("build/Kestova Content System"));
    const auto remake = [&](const QString &version) {
        QDir(folder).removeRecursively();
        ReleaseFixture::smallProgram(folder, version);
    };
    remake(QStringLiteral("1.4"));
    const Release good = release(folder, QStringLiteral("1.4"));
    LiveUpdateEngine engine(config());

    struct Case
    {
        const char *name;
        std::function<Release()> make; // the release to offer; may queue replies
        Failure failure;
        int requests;
    };
    const QUrl untrusted(QStringLiteral("https://127.0.0.2:9/Kestova-1.4.tar.zst"));
    const auto tampered = [&](const std::function<void()> &change) {
        remake(QStringLiteral("1.4"));
        ReleaseBuilder::signFolder(folder, QStringLiteral("1.4"), signer.pem);
        change();
        // Packed as it is now, signature and all.
        const QString name = QStringLiteral("Kestova-1.4.tar.zst");
        EXPECT_FALSE(ReleaseArchive::pack(folder, AppUpdate::appName, releases + u'/' + name,
                                          ReleaseArchive::Compression::Zstd));
        Release made = good;
        made.sha256 = QString::fromLatin1(std::get<QByteArray>(FileDigest::sha256Hex(releases + u'/' + name)));
        made.size = QFileInfo(releases + u'/' + name).size();
        server.enqueue(archive(made));
        return made;
    };
    const auto signedAs = [&](const QString &version, const QString &announced, const QByteArray &pem = {}) {
        remake(version);
        Release made = release(folder, version, false, pem);
        server.enqueue(archive(made));
        made.version = announced;
        return made;
    };
    const std::vector<Case> cases = {
        {"no checksum",
         [&] {
             Release made = good;
             made.sha256 = std::nullopt;
             return made;
         },
         Failure::of(Failure::Kind::MissingChecksum), 0},
        {"an untrusted address",
         [&] {
             return Release{good.version, untrusted.toString(), {}, good.sha256, {}};
         },
         Failure::untrustedURL(untrusted.toString()), 0},
        {"a redirect to an untrusted host",
         [&] {
             HttpsTestServer::Reply hop = HttpsTestServer::reply(302);
             hop.headers.append({"Location", untrusted.toEncoded()});
             server.enqueue(hop);
             return good;
         },
         Failure::untrustedURL(untrusted.toString()), 1},
        {"404",
         [&] {
             server.enqueue(HttpsTestServer::reply(404));
             return good;
         },
         Failure::http(404), 1},
        {"another size",
         [&] {
             server.enqueue(archive(good));
             Release made = good;
             made.size = *good.size + 1;
             return made;
         },
         Failure::of(Failure::Kind::SizeMismatch), 1},
        {"another digest",
         [&] {
             server.enqueue(archive(good));
             Release made = good;
             made.sha256 = QString(64, u'0');
             return made;
         },
         Failure::of(Failure::Kind::ChecksumMismatch), 1},
        {"a changed file",
         [&] { return tampered([&] { writeFile(folder + QStringLiteral("/bin/kestova"), "#!/bin/sh\nevil\n"); }); },
         Failure::signatureInvalid(QStringLiteral("changed: bin/kestova")), 1},
        {"an extra file", [&] { return tampered([&] { writeFile(folder + QStringLiteral("/bin/extra")); }); },
         Failure::signatureInvalid(QStringLiteral("extra: bin/extra")), 1},
        {"a missing file",
         [&] { return tampered([&] { QFile::remove(folder + QStringLiteral("/share/kestova/readme.txt")); }); },
         Failure::signatureInvalid(QStringLiteral("missing: share/kestova/readme.txt")), 1},
        {"another key", [&] { return signedAs(QStringLiteral("1.4"), QStringLiteral("1.4"), makeSigningKey()); },
         Failure::identityMismatch(QStringLiteral("signed with another key")), 1},
        {"1.4.0 for 1.4", [&] { return signedAs(QStringLiteral("1.4.0"), QStringLiteral("1.4")); },
         Failure::versionMismatch(QStringLiteral("1.4.0")), 1},
        {"another program",
         [&] {
             return tampered([&] {
                 writeFile(folder + QStringLiteral("/Info.json"),
                           R"({"identifier":"com.example.other","version":"1.4"})");
             });
         },
         // Read before anything is written: the list no longer matches.
         Failure::signatureInvalid(QStringLiteral("changed: Info.json")), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = int(server.requests().size());
        const Release offered = c.make();
        EXPECT_EQ(failureOf(prepare(engine, offered)), c.failure);
        EXPECT_EQ(int(server.requests().size()) - before, c.requests);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

// An archive that aims outside its folder is refused before anything is
// staged, and the folder beside it is untouched.
TEST_F(LiveUpdateEngineTest, AHostileArchiveIsRefused)
{
    const QString canary = home.path(QStringLiteral("Programs/canary"));
    writeFile(canary + QStringLiteral("/keep.txt"), "canary");
    const QString path = releases + QStringLiteral("/Kestova-1.4.tar.zst");
    QDir().mkpath(releases);
    struct archive *out = archive_write_new();
    archive_write_set_format_pax_restricted(out);
    archive_write_add_filter_zstd(out);
    ASSERT_EQ(archive_write_open_filename(out, QFile::encodeName(path).constData()), ARCHIVE_OK);
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, "Kestova Content System/canary");
    archive_entry_set_filetype(entry, AE_IFLNK);
    archive_entry_set_perm(entry, 0777);
    archive_entry_set_symlink(entry, "../../canary");
    archive_write_header(out, entry);
    archive_entry_free(entry);
    archive_write_close(out);
    archive_write_free(out);

    const Release made = offer(path);
    LiveUpdateEngine engine(config());
    EXPECT_EQ(failureOf(prepare(engine, made)).description(),
              QStringLiteral("Couldn't open the update archive: \"Kestova Content System/canary\" links outside its "
                             "folder"));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(readFile(canary + QStringLiteral("/keep.txt")), "canary");
}

// A 300 MB release passes through without the process growing by more than
// a few blocks: nothing of it is ever held whole.
TEST_F(LiveUpdateEngineTest, ALargeReleaseStreams)
{
    const QString folder = home.path(QStringLiteral("build/Kestova Content System"));
    ReleaseFixture::smallProgram(folder, QStringLiteral("1.4"), 300LL * 1024 * 1024);
    const Release made = release(folder, QStringLiteral("1.4"));
    server.enqueue(archive(made));
    LiveUpdateEngine engine(config());

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    const QString staged = stagedOf(prepare(engine, made));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(QFileInfo(staged + QStringLiteral("/share/kestova/payload.bin")).size(), 300LL * 1024 * 1024);
    const long growthKb = after.ru_maxrss - before.ru_maxrss;
    std::cout << "300 MB prepared in " << timer.elapsed() << " ms, peak memory grew by " << growthKb / 1024 << " MB\n";
    if (residentMemoryIsMeasurable()) {
        EXPECT_LT(growthKb, 64 * 1024);
    }
}

// A check that fails as the one before it did (the start's and the updates
// step's, one after the other) is logged once; after an answer, or for
// another reason, a failure is logged again.
TEST_F(LiveUpdateEngineTest, AFailedCheckIsLoggedOnceUntilItChanges)
{
    LiveUpdateEngine engine(config());
    CapturedLog log;
    using Outcome = Updates::CheckResult::Outcome;
    const auto check = [&](int status) {
        server.enqueue(HttpsTestServer::reply(status));
        return QtConcurrent::run([&] { return engine.check(); }).result().outcome;
    };
    EXPECT_EQ(check(500), Outcome::Failed);
    EXPECT_EQ(check(500), Outcome::Failed);
    EXPECT_EQ(check(404), Outcome::NoInfo);
    EXPECT_EQ(check(500), Outcome::Failed);
    EXPECT_EQ(check(503), Outcome::Failed);
    EXPECT_EQ(log.captured().filter(QStringLiteral("kestova.update update check failed:")),
              QStringList({QStringLiteral("kestova.update update check failed: \"HTTP 500\""),
                           QStringLiteral("kestova.update update check failed: \"HTTP 500\""),
                           QStringLiteral("kestova.update update check failed: \"HTTP 503\"")}));
}

TEST_F(LiveUpdateEngineTest, TheRunningCopyAndItsFolder)
{
    ReleaseFixture::smallProgram(programFolder, QStringLiteral("1.0"));
    LiveUpdateEngine::Config unwritable = config();
    unwritable.writable = [](const QString &) { return false; }; // root writes anywhere: the answer is given
    LiveUpdateEngine blocked(unwritable);
    EXPECT_FALSE(blocked.canReplaceProgram());
    EXPECT_EQ(failureOf(prepare(blocked, Release{.version = QStringLiteral("1.4"),
                                                 .url = server.url(QStringLiteral("/a.tar.zst")).toString(),
                                                 .sha256 = QString(64, u'a')})),
              Failure::notWritable(home.path(QStringLiteral("Programs"))));
    EXPECT_TRUE(server.requests().isEmpty());

    LiveUpdateEngine engine(config());
    EXPECT_TRUE(engine.canReplaceProgram());
    EXPECT_EQ(engine.checkRunningCopy(), Failure::of(Failure::Kind::UnsignedCurrentApp)) << "a build tree";
    release(programFolder, QStringLiteral("1.0"));
    EXPECT_EQ(engine.checkRunningCopy(), std::nullopt);
    release(programFolder, QStringLiteral("1.0"), false, makeSigningKey());
    EXPECT_EQ(engine.checkRunningCopy(), Failure::of(Failure::Kind::UnsignedCurrentApp)) << "someone else's";
}

// The helper the engine starts waits for the program, then swaps.
TEST_F(LiveUpdateEngineTest, TheHelperTakesOverOnceTheProgramEnds)
{
    ReleaseFixture::smallProgram(programFolder, QStringLiteral("1.0"));
    release(programFolder, QStringLiteral("1.0"));
    const QString folder = home.path(QStringLiteral("build/Kestova Content System"));
    ReleaseFixture::smallProgram(folder, QStringLiteral("1.4"));
    const Release made = release(folder, QStringLiteral("1.4"));
    server.enqueue(archive(made));
    QProcess standIn; // the program that is about to quit
    standIn.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(standIn.waitForStarted());
    LiveUpdateEngine::Config withPid = config();
    withPid.pid = standIn.processId();
    LiveUpdateEngine engine(withPid);
    const QString staged = stagedOf(prepare(engine, made));
    qputenv("KESTOVA_TEST_RELAUNCHED", QFile::encodeName(home.path(QStringLiteral("relaunched.txt"))));

    ASSERT_EQ(engine.launchHelper(staged), std::nullopt);
    const QString log = config().log;
    ASSERT_TRUE(waitFor([&] { return readFile(log).contains("waiting for pid " + QByteArray::number(withPid.pid)); }));
    QTest::qWait(300);
    EXPECT_EQ(ProgramFolder::readInfo(programFolder)->version, QStringLiteral("1.0")) << "nothing moves before";
    standIn.kill();
    standIn.waitForFinished();
    ASSERT_TRUE(waitFor([&] { return readFile(home.path(QStringLiteral("relaunched.txt"))) == "1.4\n"; }));
    EXPECT_EQ(ProgramFolder::readInfo(programFolder)->version, QStringLiteral("1.4"));
    EXPECT_TRUE(readFile(log).endsWith("installed; relaunching " + QFile::encodeName(programFolder) + '\n'));
    qunsetenv("KESTOVA_TEST_RELAUNCHED");
}

// Run by the "UpdateFolderAsNobody" test as a user who may not write the
// folder this suite runs from; as root (who writes anywhere) it has nothing
// to show.
TEST(UpdateFolderAsNobody, AFolderTheUserCantChange)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    QtHttpClient client;
    const auto engineFor = [&](const QString &programFolder) {
        return LiveUpdateEngine({.http = &client,
                                 .hosts = TrustedURL::hosts(),
                                 .key = AppUpdate::pinnedKey(),
                                 .programFolder = programFolder,
                                 .downloadFolder = QDir::tempPath() + QStringLiteral("/kestova-nobody-dl")});
    };
    const QString unwritable = QCoreApplication::applicationDirPath();
    LiveUpdateEngine blocked = engineFor(unwritable + QStringLiteral("/Kestova Content System"));
    EXPECT_FALSE(blocked.canReplaceProgram());
    const Release offered{.version = QStringLiteral("1.4"),
                          .url = QStringLiteral("https://kestova.app/Kestova-1.4.tar.zst"),
                          .sha256 = QString(64, u'a')};
    const Prepared prepared = blocked.prepare(offered, QUrl(offered.url), {});
    ASSERT_TRUE(std::holds_alternative<Failure>(prepared));
    EXPECT_EQ(std::get<Failure>(prepared), Failure::notWritable(unwritable));

    QTemporaryDir own;
    EXPECT_TRUE(engineFor(own.filePath(QStringLiteral("Kestova Content System"))).canReplaceProgram());
}

// What a killed update left beside the program goes at start, but not while
// the helper holds ".kv-update", and never the release staged in this run.
TEST_F(LiveUpdateEngineTest, LeftoversOfAKilledUpdateAreRemovedAtStart)
{
    const QString programs = home.path(QStringLiteral("Programs"));
    ReleaseFixture::smallProgram(programFolder, QStringLiteral("1.0"));
    ReleaseFixture::smallProgram(programs + QStringLiteral("/.kv-update/1.3/Kestova Content System"),
                                 QStringLiteral("1.3"));
    writeFile(programs + QStringLiteral("/.kv-update/1.4.extract-5d9e/Kestova Content System/bin/kestova"));
    const QString old = programs + QStringLiteral("/Kestova Content System.old-4242");
    ReleaseFixture::smallProgram(old, QStringLiteral("0.9"));
    QFile::setPermissions(old + QStringLiteral("/share/kestova"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeFile(programs + QStringLiteral("/Other.old-1/keep.txt"));
    writeFile(programs + QStringLiteral("/Kestova Content System.old-x/keep.txt"));
    const auto names = [&] {
        QStringList found =
            QDir(programs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : QDir(programs + QStringLiteral("/.kv-update"))
                                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            found.append(QStringLiteral(".kv-update/") + name);
        return found;
    };
    const QStringList before = names();
    LiveUpdateEngine engine(config());

    {
        // The helper at work.
        const int held =
            ::open(QFile::encodeName(programs + QStringLiteral("/.kv-update")).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        engine.removeLeftovers();
        ::close(held);
        EXPECT_EQ(names(), before);
    }

    const QString folder = home.path(QStringLiteral("build/Kestova Content System"));
    ReleaseFixture::smallProgram(folder, QStringLiteral("1.5"));
    const Release made = release(folder, QStringLiteral("1.5"));
    server.enqueue(archive(made));
    const QString staged = stagedOf(prepare(engine, made));
    CapturedLog log;
    engine.removeLeftovers();
    EXPECT_EQ(names(), QStringList({QStringLiteral(".kv-update"), QStringLiteral("Kestova Content System"),
                                    QStringLiteral("Kestova Content System.old-x"), QStringLiteral("Other.old-1"),
                                    QStringLiteral(".kv-update/1.5")}));
    EXPECT_TRUE(QFileInfo::exists(staged + QStringLiteral("/bin/kestova")));
    EXPECT_TRUE(log.captured().contains(QStringLiteral("kestova.update removed the leftover ") + old))
        << log.captured().join(u'\n').toStdString();
}

// Run by the "UpdateLeftoversAsNobody" test as an ordinary user: a signed
// release whose folder has mode 000 is extracted, fails its check (the
// user can't read that folder) and leaves nothing behind. As root it has
// nothing to show.
class UpdateAsNobody : public LiveUpdateEngineTest
{
};

TEST_F(UpdateAsNobody, AFolderOfMode000LeavesNothingBehind)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads and removes anything";
    const QString folder = home.path(QStringLiteral("build/Kestova Content System"));
    ReleaseFixture::smallProgram(folder, QStringLiteral("1.4"));
    writeFile(folder + QStringLiteral("/share/locked/inside.txt"), "locked");
    ASSERT_EQ(ReleaseBuilder::signFolder(folder, QStringLiteral("1.4"), signer.pem), std::nullopt);
    // The list as signed says 000 for the folder; the archive is written by
    // hand, as packing can't read such a folder.
    FileList list = *FileList::decode(readFile(folder + u'/' + FileList::listName));
    list.entries[QStringLiteral("share/locked")].mode = 0;
    const QByteArray listBytes = list.encode();
    const Ed25519::Signed made = std::get<Ed25519::Signed>(Ed25519::sign(signer.pem, listBytes));
    writeFile(folder + u'/' + FileList::listName, listBytes);
    writeFile(folder + u'/' + FileList::signatureName, ProgramFolder::encodeSignature(made.publicKey, made.signature));

    const QString path = releases + QStringLiteral("/Kestova-1.4.tar.zst");
    QDir().mkpath(releases);
    struct archive *out = archive_write_new();
    archive_write_set_format_pax_restricted(out);
    archive_write_add_filter_zstd(out);
    ASSERT_EQ(archive_write_open_filename(out, QFile::encodeName(path).constData()), ARCHIVE_OK);
    QStringList names{QString()};
    for (auto it = list.entries.cbegin(); it != list.entries.cend(); ++it)
        names.append(it.key());
    names << FileList::listName << FileList::signatureName;
    for (const QString &name : names) {
        const FileList::Entry entry = list.entries.value(name, {.type = FileList::Type::File, .mode = 0644});
        const bool isFolder = name.isEmpty() || entry.type == FileList::Type::Folder;
        archive_entry *header = archive_entry_new();
        archive_entry_set_pathname(
            header, QFile::encodeName(AppUpdate::appName + (name.isEmpty() ? QString() : u'/' + name)).constData());
        archive_entry_set_filetype(header, isFolder                             ? AE_IFDIR
                                           : entry.type == FileList::Type::Link ? AE_IFLNK
                                                                                : AE_IFREG);
        archive_entry_set_perm(header, name.isEmpty() ? 0755 : entry.type == FileList::Type::Link ? 0777 : entry.mode);
        if (entry.type == FileList::Type::Link)
            archive_entry_set_symlink(header, QFile::encodeName(entry.target).constData());
        const QByteArray data =
            isFolder || entry.type == FileList::Type::Link ? QByteArray() : readFile(folder + u'/' + name);
        if (!isFolder && entry.type != FileList::Type::Link)
            archive_entry_set_size(header, data.size());
        ASSERT_EQ(archive_write_header(out, header), ARCHIVE_OK);
        archive_write_data(out, data.constData(), data.size());
        archive_entry_free(header);
    }
    archive_write_close(out);
    archive_write_free(out);

    const Release offered = offer(path);
    LiveUpdateEngine engine(config());
    const Prepared prepared =
        QtConcurrent::run([&] { return engine.prepare(offered, QUrl(offered.url), {}); }).result();
    ASSERT_TRUE(std::holds_alternative<Failure>(prepared));
    EXPECT_EQ(std::get<Failure>(prepared).kind, Failure::Kind::SignatureInvalid);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

} // namespace
