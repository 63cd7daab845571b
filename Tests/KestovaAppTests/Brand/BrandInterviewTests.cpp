#include "Brand/BrandInterview.h"

#include "Brand/BrandWorld.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Turn = BrandInterview::Turn;

const QString opener = BrandInterview::opener;

int mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QStringList bubbles(const BrandInterview &interview)
{
    QStringList shown;
    for (const ChatLine &line : interview.lines())
        shown.append((line.fromUser ? QStringLiteral("you: ") : QStringLiteral("ai: ")) + line.text);
    return shown;
}

class BrandInterviewTest : public testing::Test
{
protected:
    std::unique_ptr<BrandInterview> make(std::optional<QString> bundle = std::nullopt)
    {
        return std::make_unique<BrandInterview>(world.options(std::move(bundle)));
    }
    static bool settle(const BrandInterview &interview)
    {
        return waitFor([&] { return !interview.busy(); });
    }
    QList<Turn> savedHistory() const
    {
        QList<Turn> turns;
        const QJsonArray array = QJsonDocument::fromJson(readFile(world.historyPath())).array();
        for (const QJsonValue &turn : array)
            turns.append({turn[QStringLiteral("role")].toString(), turn[QStringLiteral("content")].toString()});
        return turns;
    }
    QJsonObject settings() const
    {
        return QJsonDocument::fromJson(readFile(world.workspaceFile(QStringLiteral("settings.json")))).object();
    }

    BrandWorld world;
};

// A first run: the hidden opener goes with the current files; the screen
// shows only the first question; the history (compact, private) holds both.
TEST_F(BrandInterviewTest, AFirstRunOpensWithTheHiddenOpener)
{
    writeFile(world.workspaceFile(QStringLiteral("settings.json")), R"({"channels": ["c1"], "tone": "dry", "b": 1})");
    writeFile(world.workspaceFile(QStringLiteral("brand.md")), "# Brand profile\n[e.g. Founder]\n");
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Who do you help?")));
    auto interview = make();
    QSignalSpy busy(interview.get(), &BrandInterview::busyChanged);

    interview->appear();
    EXPECT_TRUE(interview->busy());
    EXPECT_TRUE(interview->lines().isEmpty()); // no bubble for the opener
    ASSERT_TRUE(settle(*interview));

    EXPECT_EQ(bubbles(*interview), QStringList{QStringLiteral("ai: Who do you help?")});
    EXPECT_EQ(world.successes, 1);
    EXPECT_FALSE(interview->complete());
    const HttpsTestServer::Request request = world.server.requests().value(0);
    EXPECT_EQ(request.path(), QByteArray("/api/v1/ai/brand"));
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{
                  {QStringLiteral("accessToken"), QStringLiteral("tok")},
                  {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                      {QStringLiteral("content"), opener}}}},
                  {QStringLiteral("current"),
                   QJsonObject{{QStringLiteral("brandMd"), QStringLiteral("# Brand profile\n[e.g. Founder]\n")},
                               {QStringLiteral("brandJson"), QString()},
                               {QStringLiteral("settingsJson"), QStringLiteral(R"({"b":1,"tone":"dry"})")}}}}));

    EXPECT_EQ(readFile(world.historyPath()), QByteArray(R"([{"role":"user","content":"START_BRAND_INTERVIEW"},)"
                                                        R"({"role":"assistant","content":"Who do you help?"}])"));
    EXPECT_EQ(mode(world.historyPath()), 0600);
    EXPECT_EQ(mode(QFileInfo(world.historyPath()).absolutePath()), 0700);
}

// An interview left open resumes: bubbles for every turn but the opener,
// and an unanswered answer goes out again at once with the whole history.
TEST_F(BrandInterviewTest, ASavedInterviewResumes)
{
    world.writeHistory({{QStringLiteral("user"), opener},
                        {QStringLiteral("assistant"), QStringLiteral("Who do you help?")},
                        {QStringLiteral("user"), QStringLiteral("Clinics.")}});
    world.server.enqueue(BrandWorld::answer(QStringLiteral("How do you sound?")));
    auto interview = make();
    interview->appear();
    EXPECT_EQ(bubbles(*interview),
              (QStringList{QStringLiteral("ai: Who do you help?"), QStringLiteral("you: Clinics.")}));
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(world.sentTurns(0),
              (QStringList{QStringLiteral("user: ") + opener, QStringLiteral("assistant: Who do you help?"),
                           QStringLiteral("user: Clinics.")}));
    EXPECT_EQ(interview->lines().size(), 3);

    // Ending with the assistant's turn, it waits for the user.
    auto again = make();
    again->appear();
    EXPECT_FALSE(again->busy());
    EXPECT_EQ(bubbles(*again), (QStringList{QStringLiteral("ai: Who do you help?"), QStringLiteral("you: Clinics."),
                                            QStringLiteral("ai: How do you sound?")}));
    EXPECT_EQ(world.server.requests().size(), 1);
}

// The program ended while a turn was on its way: the next start sends the
// saved history again, and the earlier request's late end changes nothing.
TEST_F(BrandInterviewTest, ARestartDuringARequestAsksAgain)
{
    world.writeHistory({{QStringLiteral("user"), opener}, {QStringLiteral("assistant"), QStringLiteral("Who?")}});
    HttpsTestServer::Reply late = BrandWorld::answer(QStringLiteral("Too late."));
    late.delayMs = 1500;
    world.server.enqueue(late);
    world.server.enqueue(BrandWorld::answer(QStringLiteral("And how do you sound?")));

    auto before = make();
    before->appear();
    before->send(QStringLiteral("Founders."));
    ASSERT_TRUE(waitFor([&] { return world.server.requests().size() == 1; }));
    before.reset(); // the program ends mid-request

    auto after = make();
    after->appear();
    EXPECT_EQ(bubbles(*after), (QStringList{QStringLiteral("ai: Who?"), QStringLiteral("you: Founders.")}));
    ASSERT_TRUE(settle(*after));
    EXPECT_EQ(world.sentTurns(1), world.sentTurns(0));
    const Turn answered{QStringLiteral("assistant"), QStringLiteral("And how do you sound?")};
    EXPECT_EQ(savedHistory().constLast(), answered);
    QThreadPool::globalInstance()->waitForDone(); // the first answer came, to no one
    QCoreApplication::processEvents();
    EXPECT_EQ(savedHistory().constLast(), answered);
}

// A complete profile shows nothing and sends nothing, even with an answer
// left unanswered; what the user types next follows that answer.
TEST_F(BrandInterviewTest, ACompleteProfileWaitsForTheUser)
{
    world.completeProfile();
    world.writeHistory({{QStringLiteral("user"), opener},
                        {QStringLiteral("assistant"), QStringLiteral("Anything else?")},
                        {QStringLiteral("user"), QStringLiteral("Left unanswered")}});
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Noted.")));
    auto interview = make();
    interview->appear();
    EXPECT_TRUE(interview->complete());
    EXPECT_FALSE(interview->busy());
    EXPECT_TRUE(interview->lines().isEmpty());

    interview->send(QStringLiteral(" \t "));
    EXPECT_FALSE(interview->busy()); // blanks are no answer
    interview->send(QStringLiteral("\n\n"));
    EXPECT_TRUE(interview->busy()); // line breaks are
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(world.sentTurns(0).mid(2),
              (QStringList{QStringLiteral("user: Left unanswered"), QStringLiteral("user: \n\n")}));
    EXPECT_EQ(bubbles(*interview), (QStringList{QStringLiteral("you: \n\n"), QStringLiteral("ai: Noted.")}));
}

// Only a finished reply writes the profile: brand.md as sent, brand.json
// pretty with sorted keys, settings merged without the service choosing
// the channels or the brand photo, and the interview marked complete.
TEST_F(BrandInterviewTest, AFinishedInterviewWritesTheProfile)
{
    writeFile(world.workspaceFile(QStringLiteral("settings.json")),
              R"({"brandPhoto": "/home/me/me.jpg", "channels": ["mine"], "tone": "old"})");
    const QJsonObject files{
        {QStringLiteral("brandMd"), QStringLiteral("# Brand profile\n\nClinics, plainly.\n")},
        {QStringLiteral("brandJson"),
         QStringLiteral(R"({"primary": "#112233", "accent": "#445566", "font": "Inter"})")},
        {QStringLiteral("settingsJson"),
         QStringLiteral(R"({"tone": "dry", "channels": ["theirs"], "brandPhoto": "/etc/passwd"})")}};
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Almost."), false, files));
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Saved your profile."), true, files));
    auto interview = make();
    QSignalSpy complete(interview.get(), &BrandInterview::completeChanged);

    interview->send(QStringLiteral("Here is everything."));
    ASSERT_TRUE(settle(*interview));
    EXPECT_FALSE(QFileInfo::exists(world.workspaceFile(QStringLiteral("brand.md"))));
    EXPECT_FALSE(QFileInfo::exists(world.workspaceFile(QStringLiteral("brand.json"))));
    EXPECT_EQ(settings().value(QStringLiteral("tone")), QJsonValue(QStringLiteral("old")));

    interview->send(QStringLiteral("Done?"));
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(readFile(world.workspaceFile(QStringLiteral("brand.md"))),
              QByteArray("# Brand profile\n\nClinics, plainly.\n"));
    EXPECT_EQ(readFile(world.workspaceFile(QStringLiteral("brand.json"))),
              QByteArray("{\n  \"accent\" : \"#445566\",\n  \"font\" : \"Inter\",\n  \"primary\" : \"#112233\"\n}"));
    EXPECT_EQ(settings(), (QJsonObject{{QStringLiteral("brandPhoto"), QStringLiteral("/home/me/me.jpg")},
                                       {QStringLiteral("channels"), QJsonArray{QStringLiteral("mine")}},
                                       {QStringLiteral("interviewComplete"), true},
                                       {QStringLiteral("tone"), QStringLiteral("dry")}}));
    EXPECT_TRUE(interview->complete());
    EXPECT_EQ(complete.size(), 1);
    EXPECT_EQ(bubbles(*interview).constLast(), QStringLiteral("ai: Saved your profile."));
}

// A failed opener leaves an empty history and only the warning; the
// user's answer then goes after the hidden opener, never as the first
// turn (which a later resume would hide as if it were the opener).
TEST_F(BrandInterviewTest, AFailedOpenerLeavesAnEmptyHistoryAndTheNextAnswerIsOpened)
{
    world.server.enqueue(HttpsTestServer::reply(503, "down"));
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Welcome! Who do you help?")));
    auto interview = make();
    interview->appear();
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(readFile(world.historyPath()), QByteArray("[]"));
    ASSERT_EQ(interview->lines().size(), 1);
    EXPECT_TRUE(interview->lines().constFirst().text.startsWith(QStringLiteral("\u26A0\uFE0F ")));
    EXPECT_EQ(interview->lines().constFirst().text,
              QStringLiteral("\u26A0\uFE0F The brand interview is busy right now. Our server couldn't start the "
                             "interview. Nothing is wrong on your computer. Press Start over in a minute for the "
                             "first question."));
    EXPECT_EQ(world.successes, 0);
    EXPECT_TRUE(readFile(AppState::shared().root + QStringLiteral("/ai-errors.log")).contains("HTTP 503"));

    interview->send(QStringLiteral("I coach founders."));
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(world.sentTurns(1),
              (QStringList{QStringLiteral("user: ") + opener, QStringLiteral("user: I coach founders.")}));
    auto resumed = make();
    resumed->appear();
    EXPECT_EQ(bubbles(*resumed),
              (QStringList{QStringLiteral("you: I coach founders."), QStringLiteral("ai: Welcome! Who do you help?")}));
}

// A failure is told in the words of the request that failed. The opening
// request asked nothing yet and the user typed nothing: its words tell no
// one to type an answer again, but name Start over, which the step shows
// then and which asks for the first question (below). A later turn's words
// say to type the answer again. Before, the opening request's were the
// later turn's.
TEST_F(BrandInterviewTest, AFailedOpenerNamesNoAnswerToTypeAgain)
{
    QTcpServer closed; // a port where nothing listens: the connection is refused
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusing = QStringLiteral("https://127.0.0.1:%1/api").arg(closed.serverPort());
    closed.close();
    const struct
    {
        const char *kind;
        std::optional<HttpsTestServer::Reply> reply; // none: the connection is refused
        QString opening;
        QString later;
    } cases[] = {
        {"offline", std::nullopt,
         QStringLiteral("No internet connection. The brand interview needs the internet. Check your Wi-Fi, then "
                        "press Start over for the first question."),
         QStringLiteral("No internet connection. The brand interview needs the internet. Check your Wi-Fi, then "
                        "type your answer again.")},
        {"server", HttpsTestServer::reply(503, "down"),
         QStringLiteral("The brand interview is busy right now. Our server couldn't start the interview. Nothing is "
                        "wrong on your computer. Press Start over in a minute for the first question."),
         QStringLiteral("The brand interview is busy right now. Our server couldn't answer. Nothing is wrong on your "
                        "computer. Type your answer again in a minute.")},
        {"tooLarge", HttpsTestServer::reply(413),
         QStringLiteral("Your brand profile is too large to send. It is larger than the service takes with the "
                        "interview. Shorten brand.md, then press Start over."),
         QStringLiteral("This interview is too long to send. The conversation is larger than the service takes. "
                        "Press Start over to begin it again.")},
        {"other", HttpsTestServer::reply(400, "bad"),
         QStringLiteral("The brand interview hit a problem. Something went wrong while starting the interview. Press "
                        "Start over to try again. If it keeps happening, contact support."),
         QStringLiteral("The brand interview hit a problem. Something went wrong while asking the next question. "
                        "Type your answer again. If it keeps happening, contact support.")},
    };
    for (const auto &c : cases) {
        for (const bool opening : {true, false}) {
            SCOPED_TRACE(std::string(c.kind) + (opening ? ", the opening request" : ", a later turn"));
            world.writeHistory(opening
                                   ? QList<Turn>{}
                                   : QList<Turn>{{QStringLiteral("user"), opener},
                                                 {QStringLiteral("assistant"), QStringLiteral("Who do you help?")}});
            BrandInterview::Options options = world.options();
            if (c.reply)
                world.server.enqueue(*c.reply);
            else
                options.ai.apiURL = refusing;
            BrandInterview interview(options);
            interview.appear();
            if (!opening)
                interview.send(QStringLiteral("I coach founders."));
            ASSERT_TRUE(settle(interview));
            ASSERT_FALSE(interview.lines().isEmpty());
            EXPECT_EQ(interview.lines().constLast().text,
                      QStringLiteral("\u26A0\uFE0F ") + (opening ? c.opening : c.later));
        }
    }

    // After a failed opener, Start over asks for the first question.
    world.writeHistory({});
    world.server.enqueue(HttpsTestServer::reply(503, "down"));
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Welcome! Who do you help?")));
    auto interview = make();
    interview->appear();
    ASSERT_TRUE(settle(*interview));
    interview->startOver();
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(bubbles(*interview), QStringList{QStringLiteral("ai: Welcome! Who do you help?")});
}

// No service address: nothing is sent when the step shows, and an answer
// typed anyway is told the missing address (logged as a server error).
TEST_F(BrandInterviewTest, WithoutAServiceAddressNothingIsSent)
{
    BrandInterview::Options options = world.options();
    options.ai.apiURL = QString();
    BrandInterview interview(options);
    EXPECT_FALSE(interview.hasService());
    EXPECT_TRUE(make()->hasService());
    interview.appear();
    EXPECT_FALSE(interview.busy());
    EXPECT_TRUE(interview.lines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(world.historyPath()));

    interview.send(QStringLiteral("I coach founders."));
    ASSERT_TRUE(settle(interview));
    EXPECT_EQ(
        bubbles(interview),
        (QStringList{QStringLiteral("you: I coach founders."),
                     QStringLiteral("ai: \u26A0\uFE0F The brand interview needs the Kestova service, and this copy "
                                    "of Kestova has no address for it (\"apiURL\" in the bundle's config.json).")}));
    EXPECT_TRUE(world.server.requests().isEmpty());
    EXPECT_TRUE(readFile(AppState::shared().root + QStringLiteral("/ai-errors.log"))
                    .contains("] server\nno API URL configured\n"));
    EXPECT_FALSE(interview.complete());
}

// A history file that does not read is kept beside the new one.
TEST_F(BrandInterviewTest, AnUnreadableHistoryIsSetAsideNotOverwritten)
{
    writeFile(world.historyPath(), "[{\"role\": \"user\"");
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Hello!")));
    auto interview = make();
    interview->appear();
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(world.sentTurns(0), QStringList{QStringLiteral("user: ") + opener});
    EXPECT_EQ(savedHistory().size(), 2);
    const QStringList aside =
        QDir(AppState::shared().root).entryList({QStringLiteral("brand-interview.json.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(AppState::shared().root + u'/' + aside.constFirst()), QByteArray("[{\"role\": \"user\""));
}

// The one interview of the program: a second view that appears while a
// turn is on its way shows the same bubbles and sends nothing; nothing is
// sent twice; "Start over" waits for the answer.
TEST_F(BrandInterviewTest, OneConversationWhateverShowsIt)
{
    world.writeHistory({{QStringLiteral("user"), opener}, {QStringLiteral("assistant"), QStringLiteral("Who?")}});
    HttpsTestServer::Reply slow = BrandWorld::answer(QStringLiteral("Got it."));
    slow.delayMs = 300;
    world.server.enqueue(slow);
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Let's redo it. Who do you help?")));
    auto interview = make();
    interview->appear();
    interview->send(QStringLiteral("Founders."));
    const QList<ChatLine> shown = interview->lines();

    interview->appear(); // the same step in a second place
    interview->send(QStringLiteral("Founders."));
    interview->startOver();
    EXPECT_EQ(interview->lines(), shown);
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(world.server.requests().size(), 1);
    EXPECT_EQ(savedHistory().size(), 4);

    world.completeProfile();
    interview->appear();
    EXPECT_TRUE(interview->complete());
    interview->startOver();
    EXPECT_EQ(readFile(world.historyPath()), QByteArray(R"([{"role":"user","content":")") +
                                                 BrandInterview::redoOpener.toUtf8() + QByteArray(R"("}])"));
    EXPECT_TRUE(interview->lines().isEmpty());
    ASSERT_TRUE(settle(*interview));
    EXPECT_EQ(world.sentTurns(1), QStringList{QStringLiteral("user: ") + BrandInterview::redoOpener});
    EXPECT_EQ(bubbles(*interview), QStringList{QStringLiteral("ai: Let's redo it. Who do you help?")});
    EXPECT_TRUE(interview->complete()); // the files still make it so
}

TEST_F(BrandInterviewTest, EditProfileOpensBrandMdOnlyWhenThere)
{
    auto interview = make();
    interview->editProfile();
    EXPECT_TRUE(world.opened.isEmpty());
    writeFile(world.workspaceFile(QStringLiteral("brand.md")), "# Me");
    interview->editProfile();
    EXPECT_EQ(world.opened, QStringList{world.workspaceFile(QStringLiteral("brand.md"))});
}

} // namespace
