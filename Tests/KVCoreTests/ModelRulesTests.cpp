#include "ModelRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

ChatRecord::Message message(const char *role, const QString &text)
{
    return {.role = QString::fromUtf8(role), .text = text, .date = QDateTime::fromSecsSinceEpoch(0, Qt::UTC)};
}

ChatRecord chat(QList<ChatRecord::Message> messages, bool inFlight = false)
{
    ChatRecord record{.messages = std::move(messages)};
    if (inFlight)
        record.inFlight = ChatRecord::InFlight{.startedAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC)};
    return record;
}

const QString transcribing = QStringLiteral("This call is still being transcribed.");
const QString searching = QStringLiteral("Already discovering content in this recording.");
const QString wrappingUp = QStringLiteral("A previous run for this recording is still being wrapped up.");

TEST(ModelRules, BlockReasonTakesTheFirstRuleThatApplies)
{
    const RunStatus transcribeRun{.kind = RunStatus::Kind::transcribing};
    const RunStatus searchRun{.kind = RunStatus::Kind::searching};
    const RunStatus recoverRun{.kind = RunStatus::Kind::recovering};
    const ChatRecord flying = chat({}, true);
    const ChatRecord idle = chat({message("user", QStringLiteral("hi"))});
    const struct
    {
        const char *name;
        const RunStatus *run;
        const ChatRecord *chat;
        bool transcriptionActive;
        std::optional<QString> reason;
    } cases[] = {
        {"nothing", nullptr, nullptr, false, std::nullopt},
        {"idle chat", nullptr, &idle, false, std::nullopt},
        {"transcribing run", &transcribeRun, nullptr, false, transcribing},
        {"searching run", &searchRun, nullptr, false, searching},
        {"recovering run", &recoverRun, nullptr, false, wrappingUp},
        {"run wins over the mark", &searchRun, &flying, true, searching},
        {"mark alone", nullptr, &flying, false, wrappingUp},
        {"mark wins over the queue", nullptr, &flying, true, wrappingUp},
        {"queued transcription alone", nullptr, &idle, true, transcribing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelRules::blockReason(c.run, c.chat, c.transcriptionActive), c.reason);
    }
}

TEST(ModelRules, LastReplyIsTheNewestAssistantText)
{
    const QString note = ModelRules::warningPrefix() + QStringLiteral("Transcription failed: x");
    const ChatRecord mixed = chat({message("assistant", QStringLiteral("old")), message("assistant", note),
                                   message("user", QStringLiteral("newer question"))});
    EXPECT_EQ(ModelRules::lastReply(&mixed), note);
    const ChatRecord userOnly = chat({message("user", QStringLiteral("q"))});
    EXPECT_EQ(ModelRules::lastReply(&userOnly), std::nullopt);
    EXPECT_EQ(ModelRules::lastReply(nullptr), std::nullopt);
}

TEST(ModelRules, LastWarningShowsOnlyANewestNoteWithoutItsSign)
{
    const QString sign = QString(QChar(0x26A0));
    const QString selector = QString(QChar(0xFE0F));
    const QString general = QStringLiteral("Something went wrong on the last run. Try again.");
    const struct
    {
        const char *name;
        QList<ChatRecord::Message> messages;
        std::optional<QString> warning;
    } cases[] = {
        {"no messages", {}, std::nullopt},
        {"note",
         {message("assistant", ModelRules::warningPrefix() + QStringLiteral("Transcription failed: disk full"))},
         QStringLiteral("Transcription failed: disk full")},
        {"user wrote after the note",
         {message("assistant", ModelRules::warningPrefix() + QStringLiteral("x")),
          message("user", QStringLiteral("y"))},
         std::nullopt},
        {"assistant without sign", {message("assistant", QStringLiteral("Found 3 reels."))}, std::nullopt},
        {"bare sign without selector", {message("assistant", sign + QStringLiteral(" x"))}, std::nullopt},
        {"user note", {message("user", ModelRules::warningPrefix() + QStringLiteral("x"))}, std::nullopt},
        {"braces", {message("assistant", ModelRules::warningPrefix() + QStringLiteral("AI said {\"a\":1}"))}, general},
        {"stop reason",
         {message("assistant", ModelRules::warningPrefix() + QStringLiteral("stop_reason: max"))},
         general},
        {"blanks and repeated signs",
         {message("assistant", QStringLiteral("\n ") + sign + selector + u' ' + sign + selector + selector +
                                   QStringLiteral("  Offline \n"))},
         QStringLiteral("Offline")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatRecord record = chat(c.messages);
        EXPECT_EQ(ModelRules::lastWarning(&record), c.warning);
    }
    EXPECT_EQ(ModelRules::lastWarning(nullptr), std::nullopt);
}

// The failed search is the newest warning's failure and the newest user
// message before it, only while that warning is the chat's last word.
TEST(ModelRules, AFailedSearchIsTheNewestWarningsFailureAndTheRequestBeforeIt)
{
    const AIError unreadable{AIError::Kind::Other, QStringLiteral("reply without a clip list: x")};
    ChatRecord::Message warning = message("assistant", ModelRules::warningPrefix() + unreadable.errorDescription());
    warning.failure = unreadable;
    const ModelRules::FailedSearch failed{unreadable, QStringLiteral("funnier clips")};
    const struct
    {
        const char *name;
        QList<ChatRecord::Message> messages;
        std::optional<ModelRules::FailedSearch> found;
    } cases[] = {
        {"warning after its request",
         {message("user", QStringLiteral("more reels")), message("user", QStringLiteral("funnier clips")), warning},
         failed},
        {"notes between",
         {message("user", QStringLiteral("funnier clips")), message("assistant", QStringLiteral("Published 1.")),
          warning},
         failed},
        {"warning without its failure",
         {message("user", QStringLiteral("funnier clips")),
          message("assistant", ModelRules::warningPrefix() + unreadable.errorDescription())},
         std::nullopt},
        {"no request before", {warning}, std::nullopt},
        {"user wrote after the warning",
         {message("user", QStringLiteral("funnier clips")), warning, message("user", QStringLiteral("hi"))},
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatRecord record = chat(c.messages);
        EXPECT_EQ(ModelRules::failedSearch(&record), c.found);
    }
    EXPECT_EQ(ModelRules::failedSearch(nullptr), std::nullopt);
}

TEST(ModelRules, ReconcileKeepsAListedSelectionElseTakesTheNewest)
{
    const QStringList listed = {QStringLiteral("/r/b.mp4"), QStringLiteral("/r/a.mp4")};
    const struct
    {
        const char *name;
        std::optional<QString> selected;
        QStringList urls;
        std::optional<QString> result;
    } cases[] = {
        {"no recordings", std::nullopt, {}, std::nullopt},
        {"gone and nothing left", QStringLiteral("/r/a.mp4"), {}, std::nullopt},
        {"nothing selected", std::nullopt, listed, QStringLiteral("/r/b.mp4")},
        {"still listed", QStringLiteral("/r/a.mp4"), listed, QStringLiteral("/r/a.mp4")},
        {"disappeared", QStringLiteral("/r/c.mp4"), listed, QStringLiteral("/r/b.mp4")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelRules::reconcileSelection(c.selected, c.urls), c.result);
    }
}

} // namespace
