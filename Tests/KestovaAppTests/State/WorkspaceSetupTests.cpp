#include "State/Workspace.h"

#include "QtPrinters.h"
#include "SetupStandIn.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestWorkspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString creating = QStringLiteral("Creating workspace…");
const QStringList allTexts = {
    creating,
    QStringLiteral("Installing Python (first run only)…"),
    QStringLiteral("Installing video tools — this takes a few minutes on first run…"),
    QStringLiteral("Installing ffmpeg…"),
    QStringLiteral("Downloading the speech model (about 0.5 GB, first run only)…"),
};

struct Outcome
{
    QStringList progress;
    std::optional<Workspace::SetupError> error;
};

Outcome setUp(const std::optional<QString> &bundle)
{
    Outcome outcome;
    outcome.error = Workspace::setUp(bundle, [&outcome](const QString &text) { outcome.progress.append(text); });
    return outcome;
}

QString ws(const QString &relative)
{
    return Workspace::root() + u'/' + relative;
}

// The four children of an install, in order.
QStringList installCalls()
{
    const QString venv = ws(QStringLiteral("pipeline/venv"));
    return {
        QStringLiteral("uv venv --python 3.12 --allow-existing ") + venv,
        QStringLiteral("uv pip install --python ") + venv + QStringLiteral("/bin/python -r ") +
            ws(QStringLiteral("pipeline/requirements.txt")),
        QStringLiteral("python -c import imageio_ffmpeg; print(imageio_ffmpeg.get_ffmpeg_exe())"),
        QStringLiteral("python -c from faster_whisper import WhisperModel; WhisperModel('small.en', device='cpu', "
                       "compute_type='int8')"),
    };
}

// A workspace after one complete set-up, the stand-in's log cleared.
void readyWorkspace(const SetupStandIn &standIn)
{
    const Outcome first = setUp(standIn.bundle());
    ASSERT_FALSE(first.error) << first.error->message.toStdString();
    standIn.clearCalls();
}

bool containsPycache(const QString &folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (QFileInfo(it.next()).fileName() == QStringLiteral("__pycache__"))
            return true;
    }
    return false;
}

void setTreeWritable(const QString &folder, bool writable)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : paths) {
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (QFileInfo(path).isDir() || path.endsWith(QStringLiteral("/uv")))
            permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        if (writable)
            permissions |= QFileDevice::WriteOwner;
        QFile::setPermissions(path, permissions);
    }
}

enum class Children { none, upToRequirements, install };

struct SetupCase
{
    const char *name;
    std::function<void(const SetupStandIn &)> arrange; // before the run under test
    QStringList progress;                              // of the run under test
    Children children;
    std::optional<QString> error;
    std::function<void(const SetupStandIn &)> check;

    friend void PrintTo(const SetupCase &c, std::ostream *os) { *os << c.name; }
};

class WorkspaceSetUp : public testing::TestWithParam<SetupCase>
{
protected:
    TempHome home;
    SetupStandIn standIn;
};

TEST_P(WorkspaceSetUp, Case)
{
    const SetupCase &c = GetParam();
    if (c.arrange)
        c.arrange(standIn);
    if (testing::Test::HasFatalFailure())
        return;
    const Outcome outcome = setUp(standIn.bundle());
    EXPECT_EQ(outcome.progress, c.progress);
    EXPECT_EQ(outcome.error ? std::optional(outcome.error->message) : std::nullopt, c.error);
    const QStringList children = c.children == Children::install            ? installCalls()
                                 : c.children == Children::upToRequirements ? installCalls().mid(0, 2)
                                                                            : QStringList();
    EXPECT_EQ(standIn.calls(), children);
    if (c.check)
        c.check(standIn);
}

const SetupCase setupCases[] = {
    {
        .name = "FirstRunInstallsAndWritesTheMarker",
        .arrange = {},
        .progress = allTexts,
        .children = Children::install,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &standIn) {
                EXPECT_TRUE(Workspace::isReady());
                EXPECT_TRUE(QFileInfo::exists(ws(QStringLiteral("pipeline/venv/.kestova-ready-2"))));
                EXPECT_EQ(QFileInfo(ws(QStringLiteral("pipeline/venv/bin/ffmpeg"))).symLinkTarget(),
                          QStringLiteral("/usr/bin/ffmpeg"));
                for (const char *folder : {"output", "jobs", "templates", "publish-queue/done", ".bin"})
                    EXPECT_TRUE(QFileInfo(ws(QString::fromUtf8(folder))).isDir()) << folder;
                EXPECT_TRUE(QFileInfo(Workspace::recordingsDir()).isDir());
                EXPECT_EQ(readFile(ws(QStringLiteral("brand.md"))), "template brand.md");
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/templates/boxed.json"))), "{}\n");
                EXPECT_EQ(readFile(ws(QStringLiteral(".bin/uv"))),
                          readFile(standIn.bundle() + QStringLiteral("/bin/uv")));
                EXPECT_EQ(QFile::permissions(ws(QStringLiteral(".bin/uv"))) & 0x7077, QFileDevice::Permissions(0x7055));
                EXPECT_FALSE(containsPycache(Workspace::root()));
            },
    },
    {
        .name = "ReadyWorkspaceRefreshesTemplateEntriesOnly",
        .arrange =
            [](const SetupStandIn &standIn) {
                readyWorkspace(standIn);
                writeFile(ws(QStringLiteral("pipeline/transcribe.py")), "edited");
                writeFile(ws(QStringLiteral("pipeline/templates/boxed.json")), "edited");
                writeFile(ws(QStringLiteral("extra.txt")), "edited");
                writeFile(ws(QStringLiteral(".bin/uv")), "stale");
                writeFile(ws(QStringLiteral("pipeline/venv/keep.txt")), "mine");
            },
        .progress = {creating},
        .children = Children::none,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &standIn) {
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/transcribe.py"))), "print('template')\n");
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/templates/boxed.json"))), "{}\n");
                EXPECT_EQ(readFile(ws(QStringLiteral("extra.txt"))), "template extra\n");
                EXPECT_EQ(readFile(ws(QStringLiteral(".bin/uv"))),
                          readFile(standIn.bundle() + QStringLiteral("/bin/uv")));
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/venv/keep.txt"))), "mine");
                EXPECT_TRUE(QFileInfo(ws(QStringLiteral("pipeline/venv/bin/python"))).isExecutable());
            },
    },
    {
        .name = "UserFilesAreKeptAndComeBackWhenDeleted",
        .arrange =
            [](const SetupStandIn &standIn) {
                readyWorkspace(standIn);
                writeFile(ws(QStringLiteral("brand.md")), "mine");
                writeFile(ws(QStringLiteral("settings.json")), "{\"interviewComplete\": true}");
                QFile::remove(ws(QStringLiteral("editing.md")));
                // A dangling link is the user's entry too.
                QFile::remove(ws(QStringLiteral("history.md")));
                QFile::link(QStringLiteral("/nonexistent"), ws(QStringLiteral("history.md")));
            },
        .progress = {creating},
        .children = Children::none,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &) {
                EXPECT_EQ(readFile(ws(QStringLiteral("brand.md"))), "mine");
                EXPECT_EQ(readFile(ws(QStringLiteral("settings.json"))), "{\"interviewComplete\": true}");
                EXPECT_EQ(readFile(ws(QStringLiteral("editing.md"))), "template editing.md");
                EXPECT_EQ(QFileInfo(ws(QStringLiteral("history.md"))).symLinkTarget(), QStringLiteral("/nonexistent"));
            },
    },
    {
        .name = "StaleScriptsPycacheAndAssistantFilesGoVenvStays",
        .arrange =
            [](const SetupStandIn &standIn) {
                readyWorkspace(standIn);
                writeFile(ws(QStringLiteral("pipeline/old.py")), "gone");
                writeFile(ws(QStringLiteral("pipeline/__pycache__/old.cpython-311.pyc")), "gone");
                writeFile(ws(QStringLiteral("pipeline/venv/keep.txt")), "mine");
                writeFile(ws(QStringLiteral("CLAUDE.md")), "gone");
                writeFile(ws(QStringLiteral(".claude/settings.json")), "gone");
            },
        .progress = {creating},
        .children = Children::none,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &) {
                const QStringList pipeline = QDir(ws(QStringLiteral("pipeline")))
                                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                EXPECT_EQ(pipeline, (QStringList{QStringLiteral("requirements.txt"), QStringLiteral("templates"),
                                                 QStringLiteral("transcribe.py"), QStringLiteral("venv")}));
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/venv/keep.txt"))), "mine");
                EXPECT_FALSE(QFileInfo::exists(ws(QStringLiteral("CLAUDE.md"))));
                EXPECT_FALSE(QFileInfo::exists(ws(QStringLiteral(".claude"))));
                EXPECT_FALSE(containsPycache(Workspace::root()));
            },
    },
    {
        .name = "EarlierMarkerCountsAsReady",
        .arrange =
            [](const SetupStandIn &) { writeFile(ws(QStringLiteral("pipeline/venv/.plovena-ready-2")), QByteArray()); },
        .progress = {creating},
        .children = Children::none,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &) {
                EXPECT_TRUE(Workspace::isReady());
                EXPECT_FALSE(QFileInfo::exists(ws(QStringLiteral("pipeline/venv/.kestova-ready-2"))));
            },
    },
    {
        .name = "FailingRequirementsKeepTheVenvAndTheNextRunRepeatsTheInstall",
        .arrange = [](const SetupStandIn &standIn) { standIn.fail(QStringLiteral("pip"), "resolver said no\n"); },
        .progress = allTexts.mid(0, 3),
        .children = Children::upToRequirements,
        .error = QStringLiteral("uv pip failed:\nresolver said no\n"),
        .check =
            [](const SetupStandIn &standIn) {
                EXPECT_FALSE(Workspace::isReady());
                EXPECT_TRUE(QFileInfo(ws(QStringLiteral("pipeline/venv/bin/python"))).isExecutable());
                standIn.succeed(QStringLiteral("pip"));
                standIn.clearCalls();
                const Outcome again = setUp(standIn.bundle());
                EXPECT_FALSE(again.error);
                EXPECT_EQ(again.progress, allTexts);
                EXPECT_EQ(standIn.calls(), installCalls());
                EXPECT_TRUE(Workspace::isReady());
            },
    },
    {
        .name = "UvEnvironmentAndModelHomeReachTheirCommands",
        .arrange = {},
        .progress = allTexts,
        .children = Children::install,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &standIn) {
                const QString uvEnvironment = ws(QStringLiteral(".python")) + QStringLiteral("|only-managed|1");
                EXPECT_EQ(standIn.uvEnvironments(), (QStringList{uvEnvironment, uvEnvironment}));
                EXPECT_EQ(standIn.modelEnvironments(),
                          QStringList{ws(QStringLiteral(".models")) + QStringLiteral("|1|1")});
            },
    },
    {
        .name = "LinksInTheWorkspaceAreRemovedNotFollowed",
        .arrange =
            [](const SetupStandIn &standIn) {
                readyWorkspace(standIn);
                const QString user = QDir::homePath() + QStringLiteral("/Documents");
                writeFile(user + QStringLiteral("/notes/keep.txt"), "user");
                writeFile(user + QStringLiteral("/styles/keep.json"), "user");
                writeFile(user + QStringLiteral("/extra.txt"), "user");
                QFile::link(user + QStringLiteral("/notes"), ws(QStringLiteral("pipeline/notes")));
                QDir(ws(QStringLiteral("pipeline/templates"))).removeRecursively();
                QFile::link(user + QStringLiteral("/styles"), ws(QStringLiteral("pipeline/templates")));
                QFile::remove(ws(QStringLiteral("extra.txt")));
                QFile::link(user + QStringLiteral("/extra.txt"), ws(QStringLiteral("extra.txt")));
            },
        .progress = {creating},
        .children = Children::none,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &) {
                const QString user = QDir::homePath() + QStringLiteral("/Documents");
                EXPECT_FALSE(QFileInfo(ws(QStringLiteral("pipeline/notes"))).isSymLink());
                EXPECT_FALSE(QFileInfo::exists(ws(QStringLiteral("pipeline/notes"))));
                EXPECT_FALSE(QFileInfo(ws(QStringLiteral("pipeline/templates"))).isSymLink());
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/templates/boxed.json"))), "{}\n");
                EXPECT_FALSE(QFileInfo(ws(QStringLiteral("extra.txt"))).isSymLink());
                EXPECT_EQ(readFile(user + QStringLiteral("/notes/keep.txt")), "user");
                EXPECT_EQ(readFile(user + QStringLiteral("/styles/keep.json")), "user");
                EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/styles/boxed.json")));
                EXPECT_EQ(readFile(user + QStringLiteral("/extra.txt")), "user");
            },
    },
    {
        .name = "ReadOnlyTemplateRefreshesTwice",
        .arrange =
            [](const SetupStandIn &standIn) {
                setTreeWritable(standIn.bundle(), false);
                readyWorkspace(standIn);
            },
        .progress = {creating},
        .children = Children::none,
        .error = std::nullopt,
        .check =
            [](const SetupStandIn &standIn) {
                for (const char *path : {"pipeline/transcribe.py", "pipeline/templates",
                                         "pipeline/templates/boxed.json", "brand.md", "extra.txt", ".bin/uv"}) {
                    EXPECT_TRUE(QFile::permissions(ws(QString::fromUtf8(path))) & QFileDevice::WriteOwner) << path;
                }
                EXPECT_EQ(readFile(ws(QStringLiteral("pipeline/transcribe.py"))), "print('template')\n");
                setTreeWritable(standIn.bundle(), true);
            },
    },
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, WorkspaceSetUp, testing::ValuesIn(setupCases),
                         [](const testing::TestParamInfo<SetupCase> &info) { return std::string(info.param.name); });

TEST(WorkspaceSetUpBundle, MissingTemplateOrUvFailsBeforeAnyProgress)
{
    TempHome home;
    const SetupStandIn standIn;
    const QString message = QStringLiteral("The app bundle is missing its workspace template.");

    const Outcome noBundle = setUp(std::nullopt);
    ASSERT_TRUE(noBundle.error);
    EXPECT_EQ(noBundle.error->message, message);
    EXPECT_TRUE(noBundle.progress.isEmpty());

    QFile::remove(standIn.bundle() + QStringLiteral("/bin/uv"));
    const Outcome noUv = setUp(standIn.bundle());
    ASSERT_TRUE(noUv.error);
    EXPECT_EQ(noUv.error->message, message);
    EXPECT_TRUE(noUv.progress.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Workspace::root()));
}

struct ZoneCase
{
    const char *tz;
    std::optional<QString> stored; // "timezone" of a fresh settings.json
};

TEST(WorkspaceSetUpSettings, FreshSettingsGetTheSystemZoneWhenItIsAnIanaId)
{
    const QByteArray saved = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    for (const ZoneCase &c :
         {ZoneCase{"Europe/Berlin", QStringLiteral("Europe/Berlin")},
          ZoneCase{"America/Argentina/Buenos_Aires", QStringLiteral("America/Argentina/Buenos_Aires")},
          ZoneCase{"CET-1CEST", std::nullopt}, ZoneCase{"Not/A_Zone", std::nullopt}}) {
        TempHome home;
        const SetupStandIn standIn;
        writeFile(ws(QStringLiteral("pipeline/venv/.kestova-ready-2")), QByteArray());
        qputenv("TZ", c.tz);
        EXPECT_FALSE(setUp(standIn.bundle()).error);
        const QJsonObject settings = QJsonDocument::fromJson(readFile(ws(QStringLiteral("settings.json")))).object();
        EXPECT_EQ(settings.value(QStringLiteral("interviewComplete")), QJsonValue(false)) << c.tz;
        EXPECT_EQ(settings.contains(QStringLiteral("timezone"))
                      ? std::optional(settings.value(QStringLiteral("timezone")).toString())
                      : std::nullopt,
                  c.stored)
            << c.tz;
    }
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
}

// The script issues' ready workspace is one that set-up takes as ready: a
// set-up from the shipped bundle only refreshes it.
TEST(WorkspaceSetUpBundle, ShippedTemplateRefreshesTheTestWorkspace)
{
    const TestWorkspace workspace;
    EXPECT_TRUE(Workspace::isReady());
    writeFile(workspace.path(QStringLiteral("brand.md")), "mine");
    const Outcome outcome = setUp(QFileInfo(QString::fromUtf8(KESTOVA_WORKSPACE_TEMPLATE)).absolutePath());
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.progress, QStringList{creating});
    EXPECT_EQ(readFile(workspace.path(QStringLiteral("brand.md"))), "mine");
    EXPECT_TRUE(QFileInfo::exists(workspace.path(QStringLiteral("pipeline/requirements.txt"))));
    EXPECT_EQ(QFileInfo(workspace.path(QStringLiteral("pipeline/venv/bin/python"))).symLinkTarget(),
              QStringLiteral("/usr/bin/python3"));
}

} // namespace
