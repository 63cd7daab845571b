#include "Views/Chat/ChatInputModel.h"
#include "Views/Chat/ChatLinesModel.h"

#include "QtPrinters.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

ChatLine line(const char *id, bool fromUser, const char *text, std::optional<QString> note = std::nullopt)
{
    return {.id = QString::fromUtf8(id), .fromUser = fromUser, .text = QString::fromUtf8(text), .note = note};
}

TEST(ChatLinesModel, ElapsedTime)
{
    const QDateTime start(QDate(2026, 3, 5), QTime(14, 0), Qt::UTC);
    const struct
    {
        qint64 ms;
        const char *shown;
    } cases[] = {{-5000, "0:00"}, {0, "0:00"}, {59600, "1:00"}, {59400, "0:59"}, {3725000, "1:02:05"}};
    for (const auto &c : cases)
        EXPECT_EQ(ChatLinesModel::elapsedText(start, start.addMSecs(c.ms)), QString::fromUtf8(c.shown)) << c.ms;
}

// The working line's time follows the clock once a second while busy, and
// stops with the work.
TEST(ChatLinesModel, TheWorkingLineTicksWhileBusy)
{
    QDateTime now(QDate(2026, 3, 5), QTime(14, 1, 5), Qt::UTC);
    ChatLinesModel chat([&] { return now; }, 20ms);
    EXPECT_EQ(chat.statusText(), QStringLiteral("Working\u2026"));
    EXPECT_EQ(chat.elapsed(), QString()); // no start time: none shown
    chat.setStatus(QStringLiteral("Reading your answers"));
    EXPECT_EQ(chat.statusText(), QStringLiteral("Reading your answers"));

    chat.setSince(now.addSecs(-65));
    chat.setBusy(true);
    EXPECT_EQ(chat.elapsed(), QStringLiteral("1:05"));
    QSignalSpy ticks(&chat, &ChatLinesModel::elapsedChanged);
    now = now.addSecs(1);
    ASSERT_TRUE(waitFor([&] { return ticks.size() >= 2; }));
    EXPECT_EQ(chat.elapsed(), QStringLiteral("1:06"));

    chat.setBusy(false);
    ticks.clear();
    QTest::qWait(100);
    EXPECT_TRUE(ticks.isEmpty());
}

// Rows that stay keep their delegates; the view scrolls when the number of
// lines changes or an answer is awaited, never for what it first shows.
TEST(ChatLinesModel, RowsAndScrolling)
{
    ChatLinesModel chat;
    QAbstractItemModelTester tester(&chat, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy scrolls(&chat, &ChatLinesModel::scrollToEnd);
    QSignalSpy inserted(&chat, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&chat, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&chat, &QAbstractItemModel::dataChanged);

    chat.setLines({line("1", false, "Hi", QStringLiteral("Tip")), line("2", true, "Me", QStringLiteral("hidden"))});
    EXPECT_TRUE(scrolls.isEmpty()); // the first lines
    EXPECT_EQ(chat.data(chat.index(0), ChatLinesModel::NoteRole), QStringLiteral("TIP"));
    EXPECT_EQ(chat.data(chat.index(1), ChatLinesModel::NoteRole), QString()); // a user's note is not shown
    EXPECT_EQ(chat.data(chat.index(0), ChatLinesModel::AccessibleNameRole), QStringLiteral("Assistant: Hi"));
    EXPECT_EQ(chat.data(chat.index(1), ChatLinesModel::AccessibleNameRole), QStringLiteral("You: Me"));

    chat.setLines({line("1", false, "Hi"), line("2", true, "Me, edited")});
    EXPECT_TRUE(scrolls.isEmpty()); // same length: no scroll
    EXPECT_EQ(changed.size(), 2);

    inserted.clear();
    chat.setLines({line("1", false, "Hi"), line("2", true, "Me, edited"), line("3", false, "Next?")});
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_FALSE(scrolls.takeFirst().at(0).toBool());
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_TRUE(reset.isEmpty());

    chat.setBusy(true);
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_TRUE(scrolls.takeFirst().at(0).toBool());
    chat.setBusy(false);
    EXPECT_TRUE(scrolls.isEmpty());

    chat.setLines({line("a", false, "Started over")});
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(scrolls.size(), 1);
    chat.setLines({});
    EXPECT_EQ(scrolls.size(), 1); // nothing to scroll to
    EXPECT_EQ(chat.rowCount(), 0);
}

TEST(ChatInputModel, SendsOnlyWordsAndOnlyWhenFree)
{
    ChatInputModel input;
    QSignalSpy sent(&input, &ChatInputModel::send);

    input.setDraft(QStringLiteral(" \n\t\n "));
    EXPECT_FALSE(input.submit());
    EXPECT_EQ(input.draft(), QStringLiteral(" \n\t\n ")); // stays in the field

    input.setDraft(QStringLiteral("  two words \n"));
    input.setBusy(true);
    EXPECT_FALSE(input.submit());
    EXPECT_EQ(input.draft(), QStringLiteral("  two words \n"));
    EXPECT_TRUE(sent.isEmpty());

    input.setBusy(false);
    EXPECT_TRUE(input.submit());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), QStringLiteral("  two words \n")); // as typed
    EXPECT_EQ(input.draft(), QString());
}

} // namespace
