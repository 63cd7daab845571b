#include "Views/Banners/AIProblemBannerModel.h"

#include "Clips/AIHealth.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

struct Shown
{
    AIError::Kind kind;
    const char *symbol;
};

class AIProblemBannerTest : public ::testing::Test
{
protected:
    TempHome home;
    AIHealth health;
};

TEST_F(AIProblemBannerTest, EachKindOffscreen)
{
    const Shown kinds[] = {{AIError::Kind::Offline, "wifi.slash"},
                           {AIError::Kind::Server, "cloud.bolt"},
                           {AIError::Kind::TooLarge, "doc.badge.ellipsis"},
                           {AIError::Kind::Other, "exclamationmark.triangle.fill"}};
    for (const Shown &shown : kinds) {
        const AIError error{shown.kind, QStringLiteral("details")};
        SCOPED_TRACE(AIError::rawValue(shown.kind).toStdString());
        AIProblemBannerModel model(error, &health);
        QmlView view;
        ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("AIProblemBanner"),
                              {{QStringLiteral("banner"), QVariant::fromValue(&model)}}, 520));
        EXPECT_TRUE(model.symbol().toString().endsWith(QLatin1String(shown.symbol) + QStringLiteral(".svg")));
        QQuickItem *symbol = view.find(QStringLiteral("symbol"));
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->property("status").toInt(), 1) << "the symbol file loads (Image.Ready)";
        EXPECT_EQ(view.find(QStringLiteral("title"))->property("text").toString(), error.title());
        EXPECT_EQ(view.find(QStringLiteral("explanation"))->property("text").toString(), error.explanation());
        EXPECT_EQ(view.find(QStringLiteral("tryAgain"))->property("text").toString(), QStringLiteral("Try again"));
        EXPECT_TRUE(view.find(QStringLiteral("tryAgain"))->isVisible());
        EXPECT_EQ(view.find(QStringLiteral("copyDetails"))->property("text").toString(),
                  QStringLiteral("Copy details"));
        view.savePng(QStringLiteral("ai-problem-banner-") + AIError::rawValue(shown.kind));
        view.expectNoWarnings();
    }
}

// The run banner for a copy with no service address: that, not a busy
// server.
TEST_F(AIProblemBannerTest, AMissingAddressOffscreen)
{
    AIProblemBannerModel model(AIError::missingAddress(), &health);
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("AIProblemBanner"),
                          {{QStringLiteral("banner"), QVariant::fromValue(&model)}}, 520));
    EXPECT_EQ(view.find(QStringLiteral("title"))->property("text").toString(),
              QStringLiteral("Not connected to the Kestova service"));
    EXPECT_EQ(view.find(QStringLiteral("explanation"))->property("text").toString(),
              QStringLiteral("Discovering content needs the Kestova service, and this copy of Kestova has no address "
                             "for it (\"apiURL\" in the bundle's config.json)."));
    EXPECT_EQ(model.kind(), QStringLiteral("server"));
    // No retry gives this copy an address: only the details are offered.
    EXPECT_FALSE(view.find(QStringLiteral("tryAgain"))->isVisible());
    EXPECT_TRUE(view.find(QStringLiteral("copyDetails"))->isVisible());
    view.savePng(QStringLiteral("ai-problem-banner-no-address"));
    view.expectNoWarnings();
}

TEST_F(AIProblemBannerTest, LongExplanationWrapsAndPushesTheButtonsDown)
{
    AIProblemBannerModel model({AIError::Kind::Server, QString()}, &health);
    QmlView view;
    QQuickItem *card = view.load(QStringLiteral("Kestova"), QStringLiteral("AIProblemBanner"),
                                 {{QStringLiteral("banner"), QVariant::fromValue(&model)}}, 260);
    ASSERT_TRUE(card);
    QQuickItem *explanation = view.find(QStringLiteral("explanation"));
    QQuickItem *symbol = view.find(QStringLiteral("symbol"));
    QQuickItem *tryAgain = view.find(QStringLiteral("tryAgain"));
    view.grab();
    EXPECT_GT(explanation->property("lineCount").toInt(), 2);
    EXPECT_FALSE(explanation->property("truncated").toBool());
    const QPointF buttonTop = tryAgain->mapToItem(card, QPointF(0, 0));
    const QPointF textBottom = explanation->mapToItem(card, QPointF(0, explanation->height()));
    EXPECT_GE(buttonTop.y(), textBottom.y());
    EXPECT_LT(symbol->mapToItem(card, QPointF(0, 0)).y(), 20) << "the symbol stays at the top";
    EXPECT_GE(card->height(), buttonTop.y() + tryAgain->height());
    view.savePng(QStringLiteral("ai-problem-banner-narrow"));
    view.expectNoWarnings();
}

TEST_F(AIProblemBannerTest, Buttons)
{
    const AIError offline{AIError::Kind::Offline, QStringLiteral("URLError -1009 x")};
    health.report(offline);

    int ownRetries = 0;
    AIProblemBannerModel own(offline, &health, [&] { ++ownRetries; });
    own.tryAgain();
    EXPECT_EQ(ownRetries, 1);
    EXPECT_EQ(health.problem(), offline) << "the banner's own action replaces the health retry";

    AIProblemBannerModel plain(offline, &health);
    plain.copyDetails();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral(": offline\nURLError -1009 x")));
    EXPECT_EQ(health.problem(), offline);
    plain.tryAgain();
    EXPECT_EQ(health.problem(), std::nullopt);
}

} // namespace
