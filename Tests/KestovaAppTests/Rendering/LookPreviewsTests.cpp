#include "Rendering/LookPreviews.h"

#include "LookCases.h"
#include "QtPrinters.h"
#include "Rendering/TemplateLibrary.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stills run the real still.py of a ready workspace; a render takes a second
// or two, more on a loaded machine.
constexpr int renderWaitMs = 120000;

class LookPreviewsTest : public testing::Test
{
protected:
    LookPreviews::Options options(std::function<bool()> transcribing = {})
    {
        return {.workspace = workspace.root(),
                .bundle = sourceBundle(),
                .transcriptionRuns = std::move(transcribing),
                .wait = 100ms};
    }
    VideoTemplate look(const QString &id) const
    {
        for (const VideoTemplate &t : library.templates()) {
            if (t.id == id)
                return t;
        }
        ADD_FAILURE() << "no look " << id.toStdString();
        return {};
    }
    QStringList stills() const
    {
        return QDir(workspace.path(QStringLiteral(".previews"))).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    }

    TestWorkspace workspace;
    TemplateLibrary library{sourceBundle()};
};

TEST_F(LookPreviewsTest, PhotosKeysAndPruning)
{
    const std::pair<int, const char *> photos[] = {
        {0, "sample-man"}, {1, "sample-woman"}, {2, "sample-man"}, {-1, "sample-woman"}, {-4, "sample-man"}};
    for (const auto &[index, photo] : photos)
        EXPECT_EQ(LookPreviews::photo(index), QString::fromUtf8(photo)) << index;

    const VideoTemplate boxed = look(QStringLiteral("boxed"));
    const auto keyOf = [&](const VideoTemplate &t, const QString &photo) {
        return LookPreviews::key(t, photo, workspace.root(), sourceBundle());
    };
    const std::optional<QString> man = keyOf(boxed, QStringLiteral("sample-man"));
    ASSERT_TRUE(man);
    EXPECT_TRUE(LookPreviews::isStillName(*man + QStringLiteral(".jpg"))) << man->toStdString();
    EXPECT_NE(*man, *keyOf(boxed, QStringLiteral("sample-woman")));
    QFile::remove(workspace.path(QStringLiteral("brand.json")));
    const std::optional<QString> noBrand = keyOf(boxed, QStringLiteral("sample-man"));
    EXPECT_NE(*man, *noBrand);
    writeFile(workspace.path(QStringLiteral("brand.json")), R"({"accent":"#00ff88"})");
    EXPECT_NE(*noBrand, *keyOf(boxed, QStringLiteral("sample-man")));

    // A look without its file, or with an id no look may have, has no key.
    VideoTemplate missing = boxed;
    missing.id = QStringLiteral("custom-4");
    missing.builtin = false;
    EXPECT_FALSE(keyOf(missing, QStringLiteral("sample-man")));
    missing.id = QStringLiteral("../boxed");
    missing.builtin = true;
    EXPECT_FALSE(keyOf(missing, QStringLiteral("sample-man")));

    // Pruning takes exactly the look's stills.
    const QString folder = workspace.path(QStringLiteral(".previews"));
    const QStringList names = {
        QStringLiteral("custom-1-0123456789abcdef.jpg"),  QStringLiteral("custom-1-fedcba9876543210.jpg"),
        QStringLiteral("custom-12-0123456789abcdef.jpg"), QStringLiteral("custom-1-notes.jpg"),
        QStringLiteral("custom-1-0123456789abcdef.png"),  QStringLiteral("boxed-0123456789abcdef.jpg")};
    for (const QString &name : names)
        writeFile(folder + u'/' + name);
    LookPreviews::prune(folder, QStringLiteral("custom-1"), QStringLiteral("custom-1-0123456789abcdef"));
    QStringList left = names;
    left.removeAll(QStringLiteral("custom-1-fedcba9876543210.jpg"));
    left.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), left);
}

TEST_F(LookPreviewsTest, TwoPostersOneRenderThenANewBrandPrunes)
{
    LookPreviews previews(options());
    QSignalSpy started(&previews, &LookPreviews::renderStarted);
    const VideoTemplate boxed = look(QStringLiteral("boxed"));
    EXPECT_FALSE(previews.still(boxed, QStringLiteral("sample-man")));
    EXPECT_FALSE(previews.still(boxed, QStringLiteral("sample-man")));
    ASSERT_TRUE(waitFor([&] { return previews.version() == 1; }, renderWaitMs));
    EXPECT_EQ(started.size(), 1);
    const std::optional<QString> key = previews.still(boxed, QStringLiteral("sample-man"));
    ASSERT_TRUE(key);
    EXPECT_EQ(QImageReader(previews.folder() + u'/' + *key + QStringLiteral(".jpg")).size(), QSize(540, 960));
    EXPECT_EQ(stills(), QStringList({*key + QStringLiteral(".jpg")}));

    // A new brand gives a new key; its still replaces the old one.
    writeFile(workspace.path(QStringLiteral("brand.json")), R"({"accent":"#ff0066"})");
    EXPECT_FALSE(previews.still(boxed, QStringLiteral("sample-man")));
    ASSERT_TRUE(waitFor([&] { return previews.version() == 2; }, renderWaitMs));
    const std::optional<QString> branded = previews.still(boxed, QStringLiteral("sample-man"));
    ASSERT_TRUE(branded);
    EXPECT_NE(*branded, *key);
    EXPECT_EQ(stills(), QStringList({*branded + QStringLiteral(".jpg")}));
    EXPECT_EQ(started.size(), 2);
}

TEST_F(LookPreviewsTest, NothingRendersWhileATranscriptionRuns)
{
    bool transcribing = true;
    LookPreviews previews(options([&transcribing] { return transcribing; }));
    QSignalSpy started(&previews, &LookPreviews::renderStarted);
    previews.still(look(QStringLiteral("boxed")), QStringLiteral("sample-man"));
    QTest::qWait(600); // the queue turns over every 100 ms meanwhile
    EXPECT_EQ(started.size(), 0);
    transcribing = false;
    ASSERT_TRUE(waitFor([&] { return previews.version() == 1; }, renderWaitMs));
    EXPECT_EQ(started.size(), 1);
}

TEST_F(LookPreviewsTest, AHeldLockSendsARenderToTheBackUntilItIsFree)
{
    // A reel being rendered holds the workspace's render lock shared.
    const QByteArray lockPath = QFile::encodeName(workspace.path(QStringLiteral(".render.lock")));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_SH), 0);

    LookPreviews previews(options());
    QSignalSpy started(&previews, &LookPreviews::renderStarted);
    const VideoTemplate boxed = look(QStringLiteral("boxed"));
    const VideoTemplate editorial = look(QStringLiteral("editorial"));
    const QString first = *LookPreviews::key(boxed, QStringLiteral("sample-man"), workspace.root(), sourceBundle());
    const QString second =
        *LookPreviews::key(editorial, QStringLiteral("sample-woman"), workspace.root(), sourceBundle());
    previews.still(boxed, QStringLiteral("sample-man"));
    previews.still(editorial, QStringLiteral("sample-woman"));
    ASSERT_TRUE(waitFor([&] { return started.size() >= 4; }, renderWaitMs));
    // Busy: behind the other, never failed, still asked for.
    EXPECT_EQ(started.at(0).at(0).toString(), first);
    EXPECT_EQ(started.at(1).at(0).toString(), second);
    EXPECT_EQ(started.at(2).at(0).toString(), first);
    EXPECT_EQ(started.at(3).at(0).toString(), second);
    EXPECT_FALSE(previews.isFailed(first));
    EXPECT_TRUE(previews.isQueued(first));
    EXPECT_EQ(previews.version(), 0);
    EXPECT_TRUE(stills().isEmpty());

    ::close(lock);
    ASSERT_TRUE(waitFor([&] { return previews.version() == 2; }, renderWaitMs));
    EXPECT_TRUE(previews.still(boxed, QStringLiteral("sample-man")));
    EXPECT_TRUE(previews.still(editorial, QStringLiteral("sample-woman")));
}

TEST_F(LookPreviewsTest, AScriptThatWritesNoStillFailsOnce)
{
    writeFile(workspace.path(QStringLiteral("pipeline/still.py")), "import sys\nsys.exit(0)\n");
    LookPreviews previews(options());
    QSignalSpy started(&previews, &LookPreviews::renderStarted);
    QSignalSpy published(&previews, &LookPreviews::versionChanged);
    const VideoTemplate boxed = look(QStringLiteral("boxed"));
    const QString key = *LookPreviews::key(boxed, QStringLiteral("sample-man"), workspace.root(), sourceBundle());
    previews.still(boxed, QStringLiteral("sample-man"));
    ASSERT_TRUE(waitFor([&] { return previews.isFailed(key); }, renderWaitMs));
    // Redraws ask again: nothing more is rendered while it is listed.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(previews.still(boxed, QStringLiteral("sample-man")));
        QTest::qWait(50);
    }
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(published.size(), 0);
    EXPECT_FALSE(previews.isQueued(key));

    // A new screen lets it try once more.
    previews.clearFailed();
    previews.still(boxed, QStringLiteral("sample-man"));
    ASSERT_TRUE(waitFor([&] { return previews.isFailed(key); }, renderWaitMs));
    EXPECT_EQ(started.size(), 2);
}

TEST_F(LookPreviewsTest, AMissingPipelineFailsWithoutARun)
{
    QFile::remove(workspace.path(QStringLiteral("pipeline/venv/bin/python")));
    LookPreviews previews(options());
    const VideoTemplate boxed = look(QStringLiteral("boxed"));
    const QString key = *LookPreviews::key(boxed, QStringLiteral("sample-man"), workspace.root(), sourceBundle());
    previews.still(boxed, QStringLiteral("sample-man"));
    ASSERT_TRUE(waitFor([&] { return previews.isFailed(key); }));
    EXPECT_EQ(previews.version(), 0);
}

} // namespace
