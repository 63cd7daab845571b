#include "QmlView.h"
#include "QtPrinters.h"

#include <QQuickItem>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The title's words without its styling.
QString plain(const QQuickItem *title)
{
    return title->property("text").toString().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// The folder is the one the window names; the sentence wraps within 420
// and is centred under the title's gold italic accent.
TEST(EmptyChatView, NamesTheRecordingsFolderAndWrapsWithinItsMeasure)
{
    QmlView view;
    QQuickItem *empty = view.load(QStringLiteral("Kestova"), QStringLiteral("EmptyChatView"),
                                  {{QStringLiteral("folder"), QStringLiteral("~/Videos/Kestova")},
                                   {QStringLiteral("hasService"), true},
                                   {QStringLiteral("implicitHeight"), 600}},
                                  900);
    ASSERT_TRUE(empty);
    QQuickItem *explanation = view.find(QStringLiteral("explanation"));
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->property("text").toString(),
              QStringLiteral("Take a call in any app (Zoom, Meet, Teams and more). The recorder captures your side "
                             "into ~/Videos/Kestova and it shows up here."));
    EXPECT_LE(explanation->width(), 420);
    EXPECT_GT(explanation->property("lineCount").toInt(), 1);
    EXPECT_NEAR(explanation->mapToScene({explanation->width() / 2, 0}).x(), 450, 1);

    QQuickItem *title = view.find(QStringLiteral("title"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->property("text").toString().contains(QStringLiteral("<i>")));
    EXPECT_EQ(plain(title), QStringLiteral("Your next call is already content."));
    EXPECT_EQ(title->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_FALSE(view.savePng(QStringLiteral("empty-chat-view")).isEmpty());
    view.expectNoWarnings();
}

// Without the service a call is recorded and transcribed here, and nothing
// more: the title says that rather than promising content.
TEST(EmptyChatView, WithoutTheServiceTheTitleSaysWhatThisComputerDoes)
{
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("EmptyChatView"),
                          {{QStringLiteral("folder"), QStringLiteral("~/Videos/Kestova")},
                           {QStringLiteral("hasService"), false},
                           {QStringLiteral("implicitHeight"), 600}},
                          900));
    QQuickItem *title = view.find(QStringLiteral("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(plain(title), QStringLiteral("Your next call is recorded on this computer."));
    EXPECT_TRUE(title->property("text").toString().contains(QStringLiteral("<i>")));
    view.expectNoWarnings();
}

} // namespace
