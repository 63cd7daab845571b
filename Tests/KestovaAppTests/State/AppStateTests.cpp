#include "State/AppState.h"

#include "QtPrinters.h"
#include "State/AppSupport.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

int mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

} // namespace

TEST(AppSupport, BaseFollowsTheDataHome)
{
    TempHome home;
    EXPECT_EQ(AppSupport::base(), home.dataHome());
    EXPECT_EQ(AppState::shared().root, home.dataHome() + QStringLiteral("/Kestova Content System/state"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppSupport::base(), home.home() + QStringLiteral("/.local/share"));
}

TEST(AppSupport, MovesTheOldFolderOnlyWhenTheNewOneIsAbsent)
{
    TempHome home;
    const QString old = home.dataHome() + QStringLiteral("/Plovena");
    const QString current = home.dataHome() + QStringLiteral("/Kestova Content System");

    AppSupport::migrateIfNeeded(); // fresh system: nothing to do
    EXPECT_FALSE(QFileInfo::exists(current));

    writeFile(old + QStringLiteral("/state/reels.json"), "{}");
    AppSupport::migrateIfNeeded();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(readFile(current + QStringLiteral("/state/reels.json")), QByteArray("{}"));

    // Both present, even with an empty new folder: nothing moves or merges.
    QDir(current).removeRecursively();
    QDir().mkpath(current);
    writeFile(old + QStringLiteral("/workspace/brand.md"), "old");
    AppSupport::migrateIfNeeded();
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/workspace/brand.md")));
    EXPECT_TRUE(QDir(current).isEmpty());
}

TEST(AppState, PrivateWrappersNarrowAndCreate)
{
    TempHome home;
    const AppState state = AppState::shared();
    ASSERT_FALSE(AppState::writePrivate(QByteArray(), state.root + QStringLiteral("/x.json")));
    EXPECT_EQ(mode(state.root), 0700);
    EXPECT_EQ(mode(state.root + QStringLiteral("/x.json")), 0600);
    EXPECT_EQ(QFileInfo(state.root + QStringLiteral("/x.json")).size(), 0);

    const QString wide = home.path(QStringLiteral("wide"));
    QDir().mkpath(wide);
    ::chmod(QFile::encodeName(wide).constData(), 0755);
    ASSERT_FALSE(AppState::ensurePrivateDir(wide));
    EXPECT_EQ(mode(wide), 0700);

    writeFile(home.path(QStringLiteral("blocker")), "file");
    EXPECT_TRUE(AppState::writePrivate("x", home.path(QStringLiteral("blocker/x.json"))));
}

void PrintTo(const PublishChannel &channel, std::ostream *os)
{
    *os << '{' << channel.id.toStdString() << ", " << channel.service.toStdString() << ", "
        << channel.name.toStdString() << '}';
}

struct ChannelsCase
{
    const char *name;
    QByteArray json;
    QList<PublishChannel> expected;

    friend void PrintTo(const ChannelsCase &c, std::ostream *os) { *os << c.name; }
};

class ChannelsFile : public testing::TestWithParam<ChannelsCase>
{
};

TEST_P(ChannelsFile, Reads)
{
    TempHome home;
    const AppState state = AppState::shared();
    writeFile(state.root + QStringLiteral("/channels.json"), GetParam().json);
    EXPECT_EQ(state.loadChannels(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsFile,
    testing::Values(
        ChannelsCase{
            "full",
            R"([{"id":"a","service":"instagram","name":"Ann"}])",
            {{.id = QStringLiteral("a"), .service = QStringLiteral("instagram"), .name = QStringLiteral("Ann")}}},
        ChannelsCase{"skipsMissingAndEmptyIds",
                     R"([{"name":"x"},{"id":""},{"id":7},{"id":"b","service":"x"}])",
                     {{.id = QStringLiteral("b"), .service = QStringLiteral("x"), .name = QStringLiteral("b")}}},
        ChannelsCase{"wrongTypesFallBack",
                     R"([{"id":"c","service":3,"name":null}])",
                     {{.id = QStringLiteral("c"), .service = QString(), .name = QStringLiteral("c")}}},
        ChannelsCase{"topLevelObject", R"({"id":"a"})", {}}, ChannelsCase{"elementNotObject", R"([{"id":"a"}, 1])", {}},
        ChannelsCase{"damaged", "[{", {}}, ChannelsCase{"empty", "", {}}),
    [](const testing::TestParamInfo<ChannelsCase> &info) { return std::string(info.param.name); });

TEST(AppState, SavesChannelsSortedAndReadsThemBack)
{
    TempHome home;
    const AppState state = AppState::shared();
    EXPECT_TRUE(state.loadChannels().isEmpty()); // missing file

    const QList<PublishChannel> channels = {
        {.id = QStringLiteral("2"), .service = QStringLiteral("x"), .name = QStringLiteral("A/B")},
        {.id = QStringLiteral("1"), .service = QStringLiteral("linkedin"), .name = QStringLiteral("Me")},
    };
    ASSERT_FALSE(state.saveChannels(channels));
    EXPECT_EQ(state.loadChannels(), channels);
    const QByteArray text = readFile(state.root + QStringLiteral("/channels.json"));
    EXPECT_LT(text.indexOf("\"id\""), text.indexOf("\"name\""));
    EXPECT_LT(text.indexOf("\"name\""), text.indexOf("\"service\""));

    ASSERT_FALSE(state.saveChannels({}));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(state.root + QStringLiteral("/channels.json"))),
              QJsonDocument(QJsonArray()));
}

TEST(AppState, EmptyFolderRemovesWhatIsInsideAndFollowsNoLink)
{
    TempHome home;
    const QString outside = home.path(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.mp4"), "the user's");
    const QString tmp = home.path(QStringLiteral("state/tmp"));
    writeFile(tmp + QStringLiteral("/copy.mp4"), "copy");
    writeFile(tmp + QStringLiteral("/sub/.hidden.mp4"), "copy");
    ASSERT_TRUE(QFile::link(outside, tmp + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(outside, tmp + QStringLiteral("/sub/link")));

    EXPECT_EQ(AppState::emptyFolder(tmp), std::nullopt);
    EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(readFile(outside + QStringLiteral("/keep.mp4")), QByteArray("the user's"));

    // The folder itself a link: refused, and neither side is touched.
    ASSERT_TRUE(QDir(tmp).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, tmp));
    const auto refused = AppState::emptyFolder(tmp);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ELOOP);
    EXPECT_TRUE(QFileInfo(tmp).isSymLink());
    EXPECT_EQ(readFile(outside + QStringLiteral("/keep.mp4")), QByteArray("the user's"));

    EXPECT_EQ(AppState::emptyFolder(home.path(QStringLiteral("missing"))), std::nullopt);
}
