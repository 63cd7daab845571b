// The chat views offscreen: the transcript with its bubbles and working
// line, the Markdown view's blocks and tables, the input and its field.

#include "Views/Chat/ChatLinesModel.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString tableReply = QStringLiteral("Here is your plan:\n\n"
                                          "| Day | Post | Goal |\n|---|---|---|\n"
                                          "| Mon | A **story** from a call | Trust |\n"
                                          "| Wed | One myth, busted | Reach |\n\n"
                                          "Does that *feel* right?");

// Each character as a key press to the window's focused item.
void typeText(QQuickWindow &window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

class ChatViews : public testing::Test
{
protected:
    QQuickItem *transcript(QmlView &view, int width, int height = 400)
    {
        QQuickItem *item = view.load(
            QStringLiteral("Kestova"), QStringLiteral("ChatTranscript"),
            {{QStringLiteral("chat"), QVariant::fromValue(&chat)}, {QStringLiteral("implicitHeight"), height}}, width);
        view.grab(); // lays the bubbles out
        return item;
    }
    static ChatLine assistant(const QString &id, const QString &text, std::optional<QString> note = std::nullopt)
    {
        return {.id = id, .fromUser = false, .text = text, .note = note};
    }
    static ChatLine user(const QString &id, const QString &text) { return {.id = id, .fromUser = true, .text = text}; }

    QDateTime now{QDate(2026, 3, 5), QTime(14, 1, 5), Qt::UTC};
    ChatLinesModel chat{[this] { return now; }, 1000ms};
};

TEST_F(ChatViews, AnEmptyTranscriptShowsNothingOrOnlyTheWorkingLine)
{
    QmlView view;
    QQuickItem *item = transcript(view, 520);
    ASSERT_TRUE(item);
    QQuickItem *working = view.find(QStringLiteral("workingLine"));
    ASSERT_TRUE(working);
    EXPECT_FALSE(working->isVisible());
    view.savePng(QStringLiteral("chat-transcript-empty"));

    chat.setBusy(true);
    view.grab();
    EXPECT_TRUE(working->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("statusText"))->property("text").toString(), QStringLiteral("Working\u2026"));
    EXPECT_FALSE(view.find(QStringLiteral("elapsed"))->isVisible()); // no start time
    view.savePng(QStringLiteral("chat-transcript-empty-busy"));
    view.expectNoWarnings();
}

// The user's bubble keeps to the right within 420, the assistant's fills
// the row with its label and Markdown; the working line counts the time.
TEST_F(ChatViews, BubblesAndTheWorkingLineWithItsTime)
{
    chat.setLines({assistant(QStringLiteral("1"), tableReply, QStringLiteral("Posting plan")),
                   user(QStringLiteral("2"), QStringLiteral("Yes, but fewer myths please. ").repeated(8)),
                   user(QStringLiteral("3"), QStringLiteral("Short."))});
    chat.setSince(now.addSecs(-65));
    chat.setBusy(true);
    QmlView view;
    ASSERT_TRUE(transcript(view, 720, 760));

    const QList<QQuickItem *> users = QmlView::findAllIn(view.item(), QStringLiteral("userBubble"));
    const QList<QQuickItem *> assistants = QmlView::findAllIn(view.item(), QStringLiteral("assistantBubble"));
    ASSERT_EQ(users.size(), 2);
    ASSERT_EQ(assistants.size(), 1);
    QQuickItem *longBubble = users.at(0)->childItems().constFirst();
    QQuickItem *shortBubble = users.at(1)->childItems().constFirst();
    EXPECT_EQ(longBubble->width(), 420);
    EXPECT_LT(shortBubble->width(), 100);
    EXPECT_EQ(shortBubble->mapToItem(view.item(), {shortBubble->width(), 0}).x(), 720 - 18); // at the right
    EXPECT_EQ(assistants.at(0)->width(), 720 - 36);
    EXPECT_EQ(view.find(QStringLiteral("note"))->property("text").toString(), QStringLiteral("POSTING PLAN"));
    EXPECT_TRUE(view.find(QStringLiteral("grid"))); // 684 - 36 wide: room for the grid
    EXPECT_EQ(view.find(QStringLiteral("elapsed"))->property("text").toString(), QStringLiteral("1:05"));
    view.savePng(QStringLiteral("chat-transcript-busy"));

    now = now.addSecs(1);
    EXPECT_TRUE(waitFor(
        [&] { return view.find(QStringLiteral("elapsed"))->property("text").toString() == QStringLiteral("1:06"); },
        5000));
    view.expectNoWarnings();
}

// At 420 the long answer wraps inside the row and the table shows as cards.
TEST_F(ChatViews, ANarrowTranscript)
{
    chat.setLines({assistant(QStringLiteral("1"), tableReply),
                   user(QStringLiteral("2"), QStringLiteral("A long answer that has to wrap over several lines "
                                                            "inside the narrow transcript."))});
    QmlView view;
    ASSERT_TRUE(transcript(view, 420, 620));
    QQuickItem *bubble = QmlView::findAllIn(view.item(), QStringLiteral("userBubble")).value(0);
    ASSERT_TRUE(bubble);
    EXPECT_LE(bubble->childItems().constFirst()->width(), 420 - 36);
    EXPECT_GT(QmlView::findIn(bubble, QStringLiteral("userText"))->property("lineCount").toInt(), 1);
    EXPECT_FALSE(view.find(QStringLiteral("grid")));
    EXPECT_EQ(QmlView::findAllIn(view.item(), QStringLiteral("card")).size(), 2);
    view.savePng(QStringLiteral("chat-transcript-narrow"));
    view.expectNoWarnings();
}

// It opens at the top; a new line and an awaited answer bring the end into
// view.
TEST_F(ChatViews, ScrollsToTheEndOnNewLinesAndWork)
{
    QList<ChatLine> lines;
    for (int i = 0; i < 30; ++i)
        lines.append(assistant(QString::number(i), QStringLiteral("Answer %1").arg(i)));
    chat.setLines(lines);
    QmlView view;
    ASSERT_TRUE(transcript(view, 520));
    QQuickItem *list = view.find(QStringLiteral("lines"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->property("atYBeginning").toBool());

    lines.append(user(QStringLiteral("u"), QStringLiteral("Mine")));
    chat.setLines(lines);
    view.grab();
    EXPECT_TRUE(waitFor([&] { return list->property("atYEnd").toBool(); }, 5000));

    list->setProperty("contentY", 0);
    chat.setBusy(true);
    view.grab();
    EXPECT_TRUE(waitFor([&] { return list->property("atYEnd").toBool(); }, 5000));
    EXPECT_TRUE(view.find(QStringLiteral("workingLine"))->isVisible());
    view.expectNoWarnings();
}

TEST_F(ChatViews, MarkdownViewDrawsEveryBlock)
{
    const QString text =
        QStringLiteral("# The *plan*\n### Three steps\n##### small *print*\n"
                       "Write **short** posts, `one idea` each. See [the guide](https://example.com/guide).\n\n"
                       "- Talk like you\n- Skip jargon\n\n5. Record\n6. Cut\n7. Post\n\n"
                       "| Day | Post | Goal |\n|---|---|---|\n| Mon | Story | Trust |\n\n"
                       "| A | B | C | D |\n|---|---|---|---|\n| 1 | 2 | 3 | 4 |\n\n"
                       "```\n  keep   spacing\n```\n---\nThe end.");
    for (const int width : {400, 700}) {
        SCOPED_TRACE(width);
        QmlView view;
        QQuickItem *markdown = view.load(QStringLiteral("Kestova"), QStringLiteral("MarkdownView"),
                                         {{QStringLiteral("text"), text}}, width);
        ASSERT_TRUE(markdown);
        view.grab();
        EXPECT_EQ(QmlView::findAllIn(markdown, QStringLiteral("heading")).size(), 3);
        const QStringList markers = [&] {
            QStringList shown;
            for (QQuickItem *marker : QmlView::findAllIn(markdown, QStringLiteral("marker")))
                shown.append(marker->property("text").toString());
            return shown;
        }();
        EXPECT_EQ(markers, (QStringList{QStringLiteral("\u2022"), QStringLiteral("\u2022"), QStringLiteral("1."),
                                        QStringLiteral("2."), QStringLiteral("3.")}));
        EXPECT_EQ(QmlView::findAllIn(markdown, QStringLiteral("grid")).size(), width >= 520 ? 1 : 0);
        EXPECT_EQ(QmlView::findAllIn(markdown, QStringLiteral("cards")).size(), width >= 520 ? 1 : 2);
        EXPECT_EQ(view.find(QStringLiteral("codeText"))->property("text").toString(),
                  QStringLiteral("  keep   spacing"));
        EXPECT_TRUE(view.find(QStringLiteral("rule")));
        for (QQuickItem *block : markdown->childItems())
            EXPECT_LE(block->width(), width);
        view.savePng(QStringLiteral("markdown-view-%1").arg(width));
        view.expectNoWarnings();
    }
}

// An empty text draws nothing; a table without rows is its header alone
// as a grid and nothing as cards.
TEST_F(ChatViews, MarkdownViewEdges)
{
    QmlView view;
    QQuickItem *markdown = view.load(QStringLiteral("Kestova"), QStringLiteral("MarkdownView"),
                                     {{QStringLiteral("text"), QString()}}, 600);
    ASSERT_TRUE(markdown);
    EXPECT_EQ(markdown->implicitHeight(), 0);

    markdown->setProperty("text", QStringLiteral("| Only | Header |\n|---|---|"));
    view.grab();
    EXPECT_EQ(QmlView::findAllIn(markdown, QStringLiteral("headerCell")).size(), 2);
    EXPECT_TRUE(QmlView::findAllIn(markdown, QStringLiteral("cell")).isEmpty());
    markdown->setWidth(500);
    view.grab();
    EXPECT_FALSE(view.find(QStringLiteral("grid")));
    EXPECT_TRUE(QmlView::findAllIn(markdown, QStringLiteral("card")).isEmpty());
    view.expectNoWarnings();
}

// The field: Return and Ctrl+Return send, Shift+Return breaks the line;
// blank text and a busy chat send nothing and keep the text; it grows to
// five lines and scrolls after.
TEST_F(ChatViews, ChatInputByKeyboard)
{
    QmlView view;
    QQuickItem *input = view.load(QStringLiteral("Kestova"), QStringLiteral("ChatInput"),
                                  {{QStringLiteral("placeholder"), QStringLiteral("Your answer\u2026")}}, 520);
    ASSERT_TRUE(input);
    QSignalSpy sent(input, SIGNAL(send(QString)));
    view.window().show();
    view.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    QQuickItem *field = view.find(QStringLiteral("field"));
    QQuickItem *area = view.find(QStringLiteral("textArea"));
    ASSERT_TRUE(field && area);
    area->forceActiveFocus();
    const qreal oneLine = field->height();
    view.savePng(QStringLiteral("chat-input-empty"));

    typeText(view.window(), QStringLiteral("  "));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(area->property("text").toString(), QStringLiteral("  "));

    typeText(view.window(), QStringLiteral("hello"));
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ShiftModifier);
    typeText(view.window(), QStringLiteral("world "));
    view.grab();
    EXPECT_GT(field->height(), oneLine);
    QTest::keyClick(&view.window(), Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), QStringLiteral("  hello\nworld "));
    EXPECT_EQ(area->property("text").toString(), QString());
    view.grab();
    EXPECT_EQ(field->height(), oneLine);

    input->setProperty("busy", true);
    typeText(view.window(), QStringLiteral("wait"));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(area->property("text").toString(), QStringLiteral("wait")); // still editable, kept
    EXPECT_FALSE(view.find(QStringLiteral("send"))->isEnabled());

    input->setProperty("busy", false);
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sent.size(), 2);

    for (int line = 0; line < 8; ++line) {
        typeText(view.window(), QStringLiteral("line %1").arg(line));
        QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ShiftModifier);
    }
    view.grab();
    const qreal lineHeight = field->property("lineHeight").toReal();
    EXPECT_NEAR(field->height(), oneLine + 4 * lineHeight, 1); // five lines, then it scrolls
    view.savePng(QStringLiteral("chat-input-five-lines"));
    view.expectNoWarnings();
}

} // namespace
