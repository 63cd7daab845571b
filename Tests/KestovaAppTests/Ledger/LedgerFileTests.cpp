#include "FileSizeLimit.h"
#include "Ledger/LedgerFile.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

using Kind = LedgerFile::Outcome::Kind;

const QString key = QStringLiteral("2025-03-14_0930/A1_intro.mp4");
const QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);

struct FileState
{
    ino_t inode = 0;
    int mode = -1;
    QByteArray bytes;
    bool operator==(const FileState &) const = default;
};

FileState fileState(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {.inode = info.st_ino, .mode = int(info.st_mode & 07777), .bytes = readFile(path)};
}

class LedgerFileTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/state");
    QString json = root + QStringLiteral("/reels.json");

    void approveOnce()
    {
        const auto change = LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(key, now); });
        ASSERT_EQ(change.outcome.kind, Kind::written) << change.outcome.sentence.toStdString();
    }

    // Sets `entry`'s failures to `failures` over a file that reads as
    // `before`: the change is written, and the file, read whole or through
    // the ledger, is `before` with that change (`expected`). The file's
    // bytes after it.
    QByteArray changeFailures(const QString &entry, int failures, const ReelLedger &before, ReelLedger &expected,
                              const std::string &name)
    {
        const auto change =
            LedgerFile::mutate(root, [&](ReelLedger &ledger) { ledger.reels[entry].failures = failures; });
        EXPECT_EQ(change.outcome.kind, Kind::written) << name;
        expected = before;
        expected.reels[entry].failures = failures;
        const QByteArray after = readFile(json);
        EXPECT_EQ(ReelLedger::decode(after).ledger, expected) << name;
        EXPECT_EQ(LedgerFile::load(root), expected) << name;
        return after;
    }
};

TEST_F(LedgerFileTest, FirstChangeCreatesThePrivateFolderLockAndLedger)
{
    const auto unchanged = LedgerFile::mutate(root, [](ReelLedger &ledger) { return ledger.entry(key).failures; });
    EXPECT_EQ(unchanged.value, 0);
    EXPECT_EQ(unchanged.outcome.kind, Kind::unchanged);
    EXPECT_EQ(fileState(root).mode, 0700);
    EXPECT_EQ(fileState(root + QStringLiteral("/reels.lock")).mode, 0600);
    EXPECT_FALSE(QFile::exists(json));

    approveOnce();
    EXPECT_EQ(fileState(json).mode, 0600);
    EXPECT_EQ(fileState(root + QStringLiteral("/reels.lock")).bytes, QByteArray());
    ReelLedger expected;
    expected.approve(key, now);
    EXPECT_EQ(LedgerFile::load(root), expected);
    EXPECT_EQ(readFile(json), expected.encode());
}

TEST_F(LedgerFileTest, LoadCreatesNothingAndReadsBadFilesAsEmpty)
{
    EXPECT_EQ(LedgerFile::read(root).state, LedgerFile::Loaded::State::missing);
    EXPECT_FALSE(QDir(root).exists());
    writeFile(json, "{\"reels\": {\"k\": {\"review\": \"pending\"}}}");
    const LedgerFile::Loaded loaded = LedgerFile::read(root);
    EXPECT_EQ(loaded.state, LedgerFile::Loaded::State::unreadable);
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("\"failures\" is missing"))) << loaded.error.toStdString();
    EXPECT_EQ(LedgerFile::load(root), ReelLedger());
}

TEST_F(LedgerFileTest, BodiesThatChangeNothingOrRefuseLeaveTheFileAlone)
{
    approveOnce();
    const FileState before = fileState(json);

    const auto same = LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(key, now.addDays(1)); });
    EXPECT_EQ(same.outcome.kind, Kind::unchanged);

    // A refused operation, after the body changed the value on the way.
    const auto refused = LedgerFile::mutate(root, [](ReelLedger &ledger) -> std::optional<ReviewError> {
        ledger.reels[key].posts.insert(QStringLiteral("c"),
                                       ChannelPost{.dueAt = now, .status = ChannelPost::Status::draft});
        return ledger.undo(key);
    });
    EXPECT_EQ(refused.value, ReviewError::alreadyScheduled);
    EXPECT_EQ(refused.outcome.kind, Kind::unchanged);

    const auto refusedValue = LedgerFile::mutate(root, [](ReelLedger &ledger) -> std::variant<bool, ReviewError> {
        ledger.reels.clear();
        return ReviewError::nothingToUndo;
    });
    EXPECT_EQ(std::get<ReviewError>(refusedValue.value), ReviewError::nothingToUndo);
    EXPECT_EQ(refusedValue.outcome.kind, Kind::unchanged);
    EXPECT_EQ(fileState(json), before);

    // The same shapes with a change go through.
    const auto allowed = LedgerFile::mutate(root, [](ReelLedger &ledger) -> std::variant<bool, ReviewError> {
        return ledger.carryOver(QStringLiteral("s/B2_x.mp4"), QStringLiteral("B2"), key, now);
    });
    EXPECT_EQ(std::get<bool>(allowed.value), true);
    EXPECT_EQ(allowed.outcome.kind, Kind::written);
    EXPECT_EQ(LedgerFile::load(root).entry(key).review, ReviewState::rejected);
}

TEST_F(LedgerFileTest, AnUndecodableLedgerIsNeverOverwritten)
{
    for (const QByteArray &bad : {QByteArray("{\"reels\": {"), QByteArray(), QByteArray("{\"reels\": []}")}) {
        writeFile(json, bad);
        const FileState before = fileState(json);
        const auto nothing = LedgerFile::mutate(root, [](ReelLedger &ledger) { return ledger.reels.size(); });
        EXPECT_EQ(nothing.value, 0);
        EXPECT_EQ(nothing.outcome.kind, Kind::unchanged);

        const auto change = LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(key, now); });
        EXPECT_EQ(change.outcome.kind, Kind::refusedUnreadable);
        EXPECT_EQ(change.outcome.sentence,
                  QStringLiteral("The review ledger (reels.json) can't be read, so the change was not saved."));
        EXPECT_EQ(fileState(json), before);
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left beside
    }
}

TEST_F(LedgerFileTest, AnUnreadableLedgerIsNeverOverwritten)
{
    approveOnce();
    QFile::remove(json);
    QDir().mkpath(json); // exists, but no file to read
    const auto change = LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(QStringLiteral("x"), now); });
    EXPECT_EQ(change.outcome.kind, Kind::refusedUnreadable);
    EXPECT_TRUE(QDir(json).exists());
}

TEST_F(LedgerFileTest, AnUnlockableLockRefusesTheChange)
{
    approveOnce();
    const FileState before = fileState(json);
    const QString lock = root + QStringLiteral("/reels.lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));

    bool ran = false;
    const auto change = LedgerFile::mutate(root, [&ran](ReelLedger &ledger) {
        ran = true;
        EXPECT_EQ(ledger.entry(key).review, ReviewState::approved); // the body still sees the ledger
        return ledger.reject(QStringLiteral("other"), now);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(change.value, std::nullopt);
    EXPECT_EQ(change.outcome.kind, Kind::refusedLockUnavailable);
    EXPECT_TRUE(change.outcome.sentence.contains(lock)) << change.outcome.sentence.toStdString();
    EXPECT_TRUE(change.outcome.sentence.contains(QStringLiteral("Is a directory")))
        << change.outcome.sentence.toStdString();
    EXPECT_EQ(fileState(json), before);

    QFile::remove(lock + QStringLiteral(".target"));
    QDir(lock).removeRecursively();
    ASSERT_TRUE(QFile::link(lock + QStringLiteral(".target"), lock)); // a link is not followed
    EXPECT_EQ(
        LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(QStringLiteral("o"), now); }).outcome.kind,
        Kind::refusedLockUnavailable);
    EXPECT_FALSE(QFile::exists(lock + QStringLiteral(".target")));
}

TEST_F(LedgerFileTest, AFailedWriteIsReportedAndLeavesTheFile)
{
    approveOnce();
    const FileState before = fileState(json);
    const auto unwritable = LedgerFile::mutate(root, [](ReelLedger &ledger) {
        ledger.reels[key].posts.insert(QStringLiteral("c"), ChannelPost{}); // a due time never set
    });
    EXPECT_EQ(unwritable.outcome.kind, Kind::writeFailed);
    EXPECT_EQ(fileState(json), before);

    // A full disk: the sentence gives the system's reason.
    const auto change = [&] {
        const FileSizeLimit limit(16);
        return LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(QStringLiteral("o"), now); });
    }();
    EXPECT_EQ(change.outcome.kind, Kind::writeFailed);
    EXPECT_EQ(change.outcome.sentence,
              QStringLiteral("The review ledger (reels.json) can't be saved (%1: %2), so the change was not saved.")
                  .arg(json, QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(fileState(json), before);
}

TEST_F(LedgerFileTest, ANestedChangeIsRefusedInsteadOfDeadlocking)
{
#ifdef QT_NO_DEBUG
    const auto outer = LedgerFile::mutate(root, [this](ReelLedger &ledger) {
        ledger.approve(key, now);
        return LedgerFile::mutate(root, [](ReelLedger &inner) { inner.approve(QStringLiteral("inner"), now); })
            .outcome.kind;
    });
    EXPECT_EQ(outer.value, Kind::refusedLockUnavailable);
    EXPECT_EQ(outer.outcome.kind, Kind::written);
    EXPECT_EQ(LedgerFile::load(root).reels.keys(), QStringList{key});
    // The thread's lock flag was cleared with the outer change.
    EXPECT_EQ(
        LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(QStringLiteral("after"), now); }).outcome.kind,
        Kind::written);
#else
    GTEST_SKIP() << "a nested change asserts in debug builds";
#endif
}

TEST_F(LedgerFileTest, AFileChangedBehindThisProcesssBackIsReadAgain)
{
    // Other writers, each leaving a file of the same size.
    const std::pair<const char *, std::function<void(const QByteArray &)>> writers[] = {
        {"in place, with its times put back",
         [this](const QByteArray &bytes) {
             struct stat before;
             ASSERT_EQ(::stat(QFile::encodeName(json).constData(), &before), 0);
             QFile file(json);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(bytes);
             file.close();
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(json).constData(), times, 0), 0);
         }},
        {"replaced by a rename",
         [this](const QByteArray &bytes) {
             writeFile(json + QStringLiteral(".new"), bytes);
             ASSERT_EQ(::rename(QFile::encodeName(json + QStringLiteral(".new")).constData(),
                                QFile::encodeName(json).constData()),
                       0);
         }},
    };
    for (const auto &[name, write] : writers) {
        QFile::remove(json);
        approveOnce();
        write(readFile(json).replace("\"approved\"", "\"rejected\""));
        const auto seen = LedgerFile::mutate(root, [](ReelLedger &ledger) { return ledger.entry(key).review; });
        EXPECT_EQ(seen.value, ReviewState::rejected) << name;
        EXPECT_EQ(LedgerFile::load(root).entry(key).review, ReviewState::rejected) << name;

        // A change keeps what the other writer saved.
        LedgerFile::mutate(root, [](ReelLedger &ledger) { ledger.approve(QStringLiteral("other"), now); });
        const ReelLedger after = LedgerFile::load(root);
        EXPECT_EQ(after.entry(key).review, ReviewState::rejected) << name;
        EXPECT_EQ(after.entry(QStringLiteral("other")).review, ReviewState::approved) << name;
    }
}

TEST_F(LedgerFileTest, AChangeAfterAnotherWriterKeepsItsEntriesAndChangesOnlyItsOwn)
{
    const QString a = QStringLiteral("s/A.mp4"), b = QStringLiteral("s/B.mp4"), c = QStringLiteral("s/C.mp4");
    ReelLedger theirs;
    for (const QString &reel : {a, b, c})
        theirs.approve(reel, now);
    theirs.reels[c].note = QStringLiteral("theirs");
    const QByteArray usual = *theirs.encode();
    // B's member as a hand or another tool may write it: other spacing, an
    // escaped "/", an unknown member.
    QByteArray odd = usual;
    const qsizetype bStart = odd.indexOf("\"s\\/B.mp4\"");
    const qsizetype bEnd = odd.indexOf("}", odd.indexOf("\"review\"", bStart)) + 1;
    const QByteArray oddMember = "\"s\\/B.mp4\":{\"review\":\"approved\",\"extra\":[1,true],\"failures\":0,"
                                 "\"posts\":{},\"reviewedAt\":\"2025-03-14T09:30:00Z\"}";
    odd.replace(bStart, bEnd - bStart, oddMember);
    // Keys out of order: nothing can be copied.
    QByteArray shuffled = usual;
    const qsizetype cStart = shuffled.indexOf("\"s\\/C.mp4\"");
    const QByteArray cMember = shuffled.mid(cStart, shuffled.lastIndexOf("\n  }") - cStart);
    shuffled.remove(cStart - 6, cMember.size() + 6); // with ",\n" and its indent
    shuffled.insert(shuffled.indexOf("\"s\\/A.mp4\"") - 4, "    " + cMember.trimmed() + ",\n");
    // Outside ASCII: the strict decoder reads it.
    ReelLedger wide = theirs;
    wide.reels[c].note = QStringLiteral("th\u00e9irs");
    const std::pair<const char *, QByteArray> files[] = {{"the usual form", usual},
                                                         {"an odd member", odd},
                                                         {"keys out of order", shuffled},
                                                         {"wide text", *wide.encode()}};
    for (const auto &[name, bytes] : files) {
        QFile::remove(json);
        approveOnce(); // this process holds a ledger of its own in memory
        const ReelLedger::Decoded written = ReelLedger::decode(bytes);
        ASSERT_TRUE(written.ok()) << name << written.error.toStdString();
        writeFile(json, bytes);

        ReelLedger expected;
        const QByteArray after = changeFailures(a, 2, written.ledger, expected, name);
        if (bytes == odd)
            EXPECT_TRUE(after.contains(oddMember)) << "the other writer's entry is copied as it stands";
        else
            EXPECT_EQ(after, expected.encode()) << name;
    }
}

TEST_F(LedgerFileTest, AnotherWritersEditAnywhereReadsAsTheWholeFileDoes)
{
    // This process knows where each member lies in the file it wrote; the
    // other writer edits the bytes in one place or more.
    ReelLedger mine;
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        const QString reel = QStringLiteral("s/%1.mp4").arg(QLatin1String(name));
        mine.approve(reel, now);
        mine.reels[reel].note = QString::fromLatin1(name).toLower();
    }
    const QByteArray base = *mine.encode();
    const auto memberOf = [&base](const char *name) {
        const qsizetype start = base.indexOf(QByteArray("    \"s\\/") + name + ".mp4\"");
        return std::pair(start, base.indexOf("\n    }", start) + 6 - start);
    };
    const QByteArray added = *ReelLedger::encodeEntry(QStringLiteral("s/BB.mp4"), mine.reels.first());
    using Edit = std::function<QByteArray(QByteArray)>;
    const auto note = [](const char *from, const char *to) -> Edit {
        return [=](QByteArray bytes) {
            return bytes.replace(QByteArray("\"note\" : \"") + from + '"', QByteArray("\"note\" : \"") + to + '"');
        };
    };
    const auto insertAt = [&](qsizetype at, const QByteArray &text) -> Edit {
        return [=](QByteArray bytes) { return bytes.insert(at, text); };
    };
    const auto cut = [&](const char *name, qsizetype before, qsizetype after) -> Edit {
        const std::pair<qsizetype, qsizetype> member = memberOf(name);
        return [=](QByteArray bytes) { return bytes.remove(member.first - before, member.second + before + after); };
    };
    const auto renamed = [](const char *from, const char *to) -> Edit {
        return [=](QByteArray bytes) {
            return bytes.replace(QByteArray("s\\/") + from + ".mp4", QByteArray("s\\/") + to + ".mp4");
        };
    };
    const std::pair<const char *, Edit> edits[] = {
        {"the first entry", note("a", "a2")},
        {"a middle entry", note("c", "a longer note")},
        {"the last entry", note("e", "")},
        {"the first and the last", [&](QByteArray b) { return note("e", "e2")(note("a", "a2")(b)); }},
        {"an entry before all", insertAt(memberOf("A").first, added.sliced(4).replace("BB", "0") + ",\n    ")},
        {"an entry between two", insertAt(memberOf("C").first, added + ",\n")},
        {"an entry after all",
         insertAt(memberOf("E").first + memberOf("E").second, ",\n" + QByteArray(added).replace("BB", "Z"))},
        {"the first removed", cut("A", 0, 2)},
        {"a middle one removed", cut("C", 2, 0)},
        {"the last removed", cut("E", 2, 0)},
        {"other spacing between members",
         [&](QByteArray b) { return b.replace("},\n    \"s\\/C", "}  ,\n\n\t\"s\\/C"); }},
        {"a key out of order", renamed("C", "Z")},
        {"a key repeated", renamed("C", "B")},
        {"text outside ASCII", note("c", "\xc3\xa9")},
        {"a member cut short", [&](QByteArray b) { return b.remove(memberOf("C").first + 20, 30); }},
        {"a comma missing", [&](QByteArray b) { return b.replace("},\n    \"s\\/C", "}\n    \"s\\/C"); }},
        {"a comma too many", [&](QByteArray b) { return b.replace("},\n    \"s\\/C", "},,\n    \"s\\/C"); }},
        {"all entries gone", [](QByteArray) { return QByteArray("{\"reels\":{}}"); }},
    };
    for (const auto &[name, edit] : edits) {
        QFile::remove(json);
        LedgerFile::mutate(root, [&mine](ReelLedger &ledger) { ledger = mine; });
        ASSERT_EQ(readFile(json), base);
        // Twice: the second edit lands on a file this process read, not wrote.
        QByteArray theirs = edit(base);
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                theirs.replace("\"review\" : \"approved\"", "\"review\" : \"rejected\"");
            writeFile(json, theirs);
            const ReelLedger::Decoded expected = ReelLedger::decode(theirs);
            const LedgerFile::Loaded loaded = LedgerFile::read(root);
            EXPECT_EQ(loaded.state,
                      expected.ok() ? LedgerFile::Loaded::State::read : LedgerFile::Loaded::State::unreadable)
                << name;
            EXPECT_EQ(loaded.ledger, expected.ledger) << name;
            EXPECT_EQ(loaded.error, expected.error) << name;
            if (!expected.ok())
                break;
        }
        const ReelLedger::Decoded current = ReelLedger::decode(theirs);
        if (!current.ok())
            continue;
        // A change keeps the other writer's entries and copies them as
        // they stand.
        ReelLedger expected;
        const QByteArray after = changeFailures(QStringLiteral("s/D.mp4"), 7, current.ledger, expected, name);
        if (current.ledger.encode() == theirs) {
            EXPECT_EQ(after, expected.encode()) << name;
        }
    }
}

TEST_F(LedgerFileTest, TheNextChangeSeesTheLedgerAsTheFileReads)
{
    // A fraction and an offset that the file does not keep.
    const QDateTime local = now.addMSecs(750).toOffsetFromUtc(7200);
    LedgerFile::mutate(root, [&local](ReelLedger &ledger) {
        ledger.approve(key, local);
        ledger.approve(QStringLiteral("other"), now);
    });
    const ReelLedger::Decoded decoded = ReelLedger::decode(readFile(json));
    ASSERT_TRUE(decoded.ok());
    const auto seen = LedgerFile::mutate(root, [](ReelLedger &ledger) { return ledger; });
    EXPECT_EQ(seen.value, decoded.ledger);
    EXPECT_EQ(seen.value.entry(key).reviewedAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(LedgerFile::load(root), decoded.ledger);

    // Changing one entry again touches only that entry's text.
    LedgerFile::mutate(root,
                       [](ReelLedger &ledger) { ledger.reels[QStringLiteral("other")].note = QStringLiteral("n"); });
    ReelLedger expected = decoded.ledger;
    expected.reels[QStringLiteral("other")].note = QStringLiteral("n");
    EXPECT_EQ(readFile(json), expected.encode());
}

// A change's body, which may refuse (and so throw its changes away).
using Step = std::function<std::optional<ReviewError>(ReelLedger &)>;

Step change(std::function<void(ReelLedger &)> body)
{
    return [body](ReelLedger &ledger) -> std::optional<ReviewError> {
        body(ledger);
        return std::nullopt;
    };
}

// Runs each step as a change and again on `model`: every change sees the
// ledger as the model has it, and leaves the file a whole encode of it.
void runSteps(const QString &root, const QString &json, ReelLedger model,
              std::initializer_list<std::pair<const char *, Step>> steps)
{
    for (const auto &[name, step] : steps) {
        bool asRead = false;
        LedgerFile::mutate(root, [&, &step = step](ReelLedger &ledger) {
            asRead = ledger == model;
            return step(ledger);
        });
        EXPECT_TRUE(asRead) << name;
        ReelLedger next = model;
        if (!step(next))
            model = next;
        EXPECT_EQ(readFile(json), model.encode()) << name;
        EXPECT_EQ(LedgerFile::load(root), model) << name;
    }
}

TEST_F(LedgerFileTest, ARunOfChangesInOneProcessWritesWhatAWholeEncodeWrites)
{
    const QString a = QStringLiteral("s/A.mp4"), b = QStringLiteral("s/B.mp4"), c = QStringLiteral("s/C.mp4");
    runSteps(root, json, {},
             {
                 {"add three", change([&](ReelLedger &l) { l.approve(a, now), l.approve(b, now), l.approve(c, now); })},
                 {"change one", change([&](ReelLedger &l) { l.reels[b].note = QStringLiteral("n"); })},
                 {"change nothing", change([&](ReelLedger &l) { l.approve(a, now); })},
                 {"remove one", change([&](ReelLedger &l) { l.reels.remove(a); })},
                 {"change another", change([&](ReelLedger &l) { l.reels[c].failures = 2; })},
                 {"refuse after clearing",
                  [](ReelLedger &l) -> std::optional<ReviewError> {
                      l.reels.clear();
                      return ReviewError::nothingToUndo;
                  }},
                 {"add the removed one back", change([&](ReelLedger &l) { l.approve(a, now.addDays(1)); })},
                 {"change two",
                  change([&](ReelLedger &l) { l.reels[a].note = QStringLiteral("x"), l.reels.remove(b); })},
                 {"change the first again", change([&](ReelLedger &l) { l.reels[a].note.reset(); })},
                 {"change the last", change([&](ReelLedger &l) { l.reels[c].failures = 0; })},
             });
}

// A large ledger is compared in parts side by side (up to four, split at
// entries at even steps of the file read): changes at and around the places
// where the parts meet.
TEST_F(LedgerFileTest, ALargeLedgersChangesAtThePartsEdgesWriteWhatAWholeEncodeWrites)
{
    constexpr int count = 20000;
    const auto at = [](int index) { return QStringLiteral("s/%1.mp4").arg(index, 5, 10, QLatin1Char('0')); };
    const auto quarter = [&at](int part) { return at(count * part / 4); };
    LedgerFile::mutate(root, [&](ReelLedger &ledger) {
        for (int i = 0; i < count; ++i)
            ledger.approve(at(i), now.addSecs(i));
    });
    const ReelLedger model = LedgerFile::load(root);
    ASSERT_EQ(model.reels.size(), count);
    // Just before the second part's first entry, after the entry before it.
    const QString between = at(count / 4 - 1).chopped(4) + QStringLiteral("x.mp4");
    runSteps(root, json, model,
             {
                 {"change each part's first entry and the one before it", change([&](ReelLedger &l) {
                      for (int part = 1; part < 4; ++part) {
                          l.reels[quarter(part)].failures = part;
                          l.reels[at(count * part / 4 - 1)].note = QStringLiteral("before");
                      }
                  })},
                 {"add an entry where two parts meet", change([&](ReelLedger &l) { l.approve(between, now); })},
                 {"remove a part's first entry", change([&](ReelLedger &l) { l.reels.remove(quarter(2)); })},
                 {"change the first and the last", change([&](ReelLedger &l) {
                      l.reels[at(0)].failures = 9;
                      l.reels[at(count - 1)].failures = 9;
                  })},
                 {"remove a whole part and add in another", change([&](ReelLedger &l) {
                      l.reels.erase(l.reels.lowerBound(quarter(1)), l.reels.lowerBound(quarter(2)));
                      l.approve(QStringLiteral("s/99999.mp4"), now);
                  })},
                 {"change nothing", change([](ReelLedger &) {})},
                 {"clear it", change([](ReelLedger &l) { l.reels.clear(); })},
             });
}

// A ledger of megabytes is read a stretch at a time, and held whole only
// while its members' places serve a writer: each form reads as the whole
// file decodes, another writer's edit of it is seen, and a change writes what
// a whole encode writes.
TEST_F(LedgerFileTest, ALedgerOfManyStretchesReadsAsTheWholeFileDoes)
{
    constexpr int count = 20000;
    ReelLedger large;
    for (int i = 0; i < count; ++i) {
        const QString reel =
            QStringLiteral("2025-01-01_0000/C%1_a-moment-worth-a-reel.mp4").arg(i, 5, 10, QLatin1Char('0'));
        large.approve(reel, now.addSecs(i));
        large.reels[reel].note = QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'));
    }
    // As another program writes it: one line, other separators, the keys
    // in no order.
    QByteArray python = "{\"reels\": {";
    for (int step = 0; step < count; ++step) {
        const auto entry = std::next(large.reels.cbegin(), (step * 7919) % count);
        python +=
            (step > 0 ? ", \"" : "\"") + entry.key().toUtf8() + "\": {\"review\": \"approved\", \"reviewedAt\": \"" +
            entry->reviewedAt->toString(Qt::ISODate).toUtf8() +
            "\", \"posts\": {}, \"failures\": 0, \"lastError\": null, \"note\": \"" + entry->note->toUtf8() + "\"}";
    }
    python += "}}";
    ASSERT_GT(python.size(), 3 * 1024 * 1024);
    const qsizetype lastNote = python.lastIndexOf("\"n");
    const std::pair<const char *, QByteArray> files[] = {
        {"this program's form", *large.encode()},
        {"another program's form", python},
        {"an escape near the end, for the whole file's decoder", QByteArray(python).replace(lastNote, 3, "\"\\u00e9")},
        {"cut short far from the start", python.left(python.size() * 2 / 3)},
    };
    for (const auto &[name, bytes] : files) {
        QFile::remove(json);
        ASSERT_TRUE(QDir().mkpath(root));
        writeFile(json, bytes);
        const ReelLedger::Decoded expected = ReelLedger::decode(bytes);
        const LedgerFile::Loaded loaded = LedgerFile::read(root);
        EXPECT_EQ(loaded.state, expected.ok() ? LedgerFile::Loaded::State::read : LedgerFile::Loaded::State::unreadable)
            << name;
        EXPECT_EQ(loaded.error, expected.error) << name;
        if (!expected.ok())
            continue;
        EXPECT_EQ(loaded.ledger.reels.size(), count) << name;
        EXPECT_TRUE(loaded.ledger == expected.ledger) << name;

        // Another writer's edit in place, of the same size and with the
        // file's times put back.
        const QByteArray theirs = QByteArray(bytes).replace("\"n00000\"", "\"N00000\"");
        struct stat before;
        ASSERT_EQ(::stat(QFile::encodeName(json).constData(), &before), 0);
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(theirs);
        file.close();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(json).constData(), times, 0), 0);
        const ReelLedger::Decoded edited = ReelLedger::decode(theirs);
        EXPECT_TRUE(LedgerFile::load(root) == edited.ledger) << name;

        ReelLedger changed;
        const QByteArray after = changeFailures(large.reels.lastKey(), 4, edited.ledger, changed, name);
        EXPECT_EQ(after, changed.encode()) << name;
    }
}

} // namespace
