#include "State/Workspace.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString shell = QStringLiteral("/bin/sh");

} // namespace

TEST(Workspace, PathsAndEnvironment)
{
    TempHome home;
    EXPECT_EQ(Workspace::root(), home.dataHome() + QStringLiteral("/Kestova Content System/workspace"));
    EXPECT_EQ(Workspace::recordingsDir(), home.videos() + QStringLiteral("/Kestova"));
    const QHash<QString, QString> expected = {
        {QStringLiteral("HF_HOME"), Workspace::root() + QStringLiteral("/.models")},
        {QStringLiteral("HF_HUB_DISABLE_TELEMETRY"), QStringLiteral("1")},
        {QStringLiteral("HF_HUB_DISABLE_PROGRESS_BARS"), QStringLiteral("1")},
    };
    EXPECT_EQ(Workspace::pipelineEnvironment(), expected);
}

TEST(Workspace, ResourceBundleBesideTheExecutableComesFirst)
{
    TempHome home;
    const QString bin = home.path(QStringLiteral("prefix/bin"));
    const QString installed = home.path(QStringLiteral("prefix/share/kestova/Kestova_KestovaApp.bundle"));
    QDir().mkpath(bin);
    EXPECT_FALSE(Workspace::resourceBundle(bin));
    QDir().mkpath(installed);
    EXPECT_EQ(Workspace::resourceBundle(bin), installed);
    QDir().mkpath(bin + QStringLiteral("/Kestova_KestovaApp.bundle"));
    EXPECT_EQ(Workspace::resourceBundle(bin), bin + QStringLiteral("/Kestova_KestovaApp.bundle"));
}

TEST(WorkspaceRun, ReturnsStandardOutputUntrimmed)
{
    const Workspace::RunResult result =
        Workspace::run(shell, {QStringLiteral("-c"), QStringLiteral("printf ' out\\n'; echo noise >&2")});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QStringLiteral(" out\n"));

    const Workspace::RunResult quiet =
        Workspace::run(shell, {QStringLiteral("-c"), QStringLiteral("echo only-error >&2")});
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ(quiet.output, QString());
}

TEST(WorkspaceRun, FailureKeepsTheExactTailOfAMegabyteOfErrorOutput)
{
    const Workspace::RunResult result = Workspace::run(
        shell, {QStringLiteral("-c"),
                QStringLiteral("head -c 1048576 /dev/zero | tr '\\000' x >&2; printf TAIL >&2; echo out; exit 3")});
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.startFailed);
    EXPECT_EQ(result.error->message, QStringLiteral("sh -c failed:\n") + QString(1496, u'x') + QStringLiteral("TAIL"));
}

TEST(WorkspaceRun, FailureTailStartsAtALine)
{
    // 300 lines of 11 characters: the last 1500 begin with the end of line
    // 164; the message opens with line 165.
    const Workspace::RunResult result =
        Workspace::run(shell, {QStringLiteral("-c"), QStringLiteral("seq -f 'line %04g.' 1 300 >&2; exit 1")});
    ASSERT_TRUE(result.error);
    QString expected = QStringLiteral("sh -c failed:\n");
    for (int line = 165; line <= 300; ++line)
        expected += QStringLiteral("line %1.\n").arg(line, 4, 10, QChar(u'0'));
    EXPECT_EQ(result.error->message, expected);
}

TEST(WorkspaceRun, MessageWithoutArgumentsAndOnStartFailure)
{
    TempHome home;
    const QString script = home.path(QStringLiteral("fail"));
    writeFile(script, "#!/bin/sh\necho short >&2\nexit 1\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const Workspace::RunResult result = Workspace::run(script, {});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, QStringLiteral("fail  failed:\nshort\n"));

    const Workspace::RunResult missing = Workspace::run(home.path(QStringLiteral("absent")), {});
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(missing.startFailed);
}

TEST(WorkspaceRun, EnvironmentEntriesReplaceInheritedOnes)
{
    qputenv("KESTOVA_RUN_PROBE", "inherited");
    const Workspace::RunResult result = Workspace::run(
        shell,
        {QStringLiteral("-c"), QStringLiteral("printf %s:%s \"$KESTOVA_RUN_PROBE\" \"$HF_HUB_DISABLE_TELEMETRY\"")},
        {{QStringLiteral("KESTOVA_RUN_PROBE"), QStringLiteral("mine")},
         {QStringLiteral("HF_HUB_DISABLE_TELEMETRY"), QStringLiteral("1")}});
    qunsetenv("KESTOVA_RUN_PROBE");
    EXPECT_EQ(result.output, QStringLiteral("mine:1"));
}

struct SettingsStartCase
{
    const char *name;
    std::optional<QByteArray> contents; // nothing: no file
    bool setAside;                      // the old text is kept beside the file

    friend void PrintTo(const SettingsStartCase &c, std::ostream *os) { *os << c.name; }
};

class SettingsStart : public testing::TestWithParam<SettingsStartCase>
{
};

TEST_P(SettingsStart, ChangeSeesAnEmptyObjectAndReplacesTheFile)
{
    TempHome home;
    const QString path = Workspace::root() + QStringLiteral("/settings.json");
    QDir().mkpath(Workspace::root());
    if (GetParam().contents)
        writeFile(path, *GetParam().contents);

    QJsonObject seen{{QStringLiteral("marker"), true}};
    const auto error = Workspace::updateSettings([&seen](QJsonObject &object) {
        seen = object;
        object.insert(QStringLiteral("url"), QStringLiteral("https://a/b"));
    });
    ASSERT_FALSE(error) << error->message.toStdString();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("{\n  \"url\" : \"https:\\/\\/a\\/b\"\n}"));

    const QStringList asides =
        QDir(Workspace::root()).entryList({QStringLiteral("settings.json.damaged-*")}, QDir::Files | QDir::Hidden);
    if (GetParam().setAside) {
        ASSERT_EQ(asides.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^settings\\.json\\.damaged-\\d{8}T\\d{6}Z$"))
                        .match(asides.constFirst())
                        .hasMatch())
            << asides.constFirst().toStdString();
        EXPECT_EQ(readFile(Workspace::root() + u'/' + asides.constFirst()), *GetParam().contents);
    } else {
        EXPECT_TRUE(asides.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStart,
                         testing::Values(SettingsStartCase{"missing", std::nullopt, false},
                                         SettingsStartCase{"empty", QByteArray(), false},
                                         SettingsStartCase{"blank", QByteArray(" \n"), false},
                                         SettingsStartCase{"damaged", QByteArray("{\"a\":"), true},
                                         SettingsStartCase{"array", QByteArray("[1]"), true}),
                         [](const testing::TestParamInfo<SettingsStartCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(WorkspaceEdit, KeepsOtherKeysAndRewritesSorted)
{
    TempHome home;
    const QString path = Workspace::root() + QStringLiteral("/editing.json");
    writeFile(path, R"({"z":1,"pool":["a"],"a":{"y":2,"b":3}})");
    ASSERT_FALSE(Workspace::updateEditing([](QJsonObject &) {}));
    const QByteArray text = readFile(path);
    EXPECT_EQ(QJsonDocument::fromJson(text), QJsonDocument::fromJson(R"({"z":1,"pool":["a"],"a":{"y":2,"b":3}})"));
    EXPECT_LT(text.indexOf("\"a\""), text.indexOf("\"pool\""));
    EXPECT_LT(text.indexOf("\"b\""), text.indexOf("\"y\""));
}

TEST(WorkspaceEdit, FailsWithoutWritingWhenTheFileCannotBeReadOrTheFolderIsMissing)
{
    TempHome home;
    EXPECT_TRUE(Workspace::updateSettings([](QJsonObject &object) { object.insert(QStringLiteral("k"), 1); }));
    EXPECT_FALSE(QFileInfo::exists(Workspace::root()));

    // Something stands at settings.json that cannot be read as a file (tests
    // may run as root, which reads any plain file whatever its mode).
    const QString path = Workspace::root() + QStringLiteral("/settings.json");
    writeFile(path + QStringLiteral("/keep"), "mine");
    bool called = false;
    EXPECT_TRUE(Workspace::updateSettings([&called](QJsonObject &) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(readFile(path + QStringLiteral("/keep")), QByteArray("mine"));
}

TEST(WorkspaceEdit, ConcurrentEditsBothLand)
{
    TempHome home;
    QDir().mkpath(Workspace::root());
    constexpr int perThread = 25;
    auto editor = [](const QString &prefix) {
        return QThread::create([prefix] {
            for (int i = 0; i < perThread; ++i) {
                Workspace::updateSettings([&](QJsonObject &object) { object.insert(prefix + QString::number(i), i); });
            }
        });
    };
    std::unique_ptr<QThread> first(editor(QStringLiteral("a")));
    std::unique_ptr<QThread> second(editor(QStringLiteral("b")));
    first->start();
    second->start();
    first->wait();
    second->wait();
    const QJsonObject object =
        QJsonDocument::fromJson(readFile(Workspace::root() + QStringLiteral("/settings.json"))).object();
    EXPECT_EQ(object.size(), 2 * perThread);
}
