#include "Views/BrandFonts.h"

#include "QmlView.h"
#include "QtPrinters.h"

#include <QFontDatabase>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The views' QML module is a static plugin of the application library.
Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

TEST(Brand, FontsFallBackToTheSystemFont)
{
    BrandFonts fonts;
    EXPECT_FALSE(BrandFonts::sansAvailable());
    EXPECT_EQ(fonts.sansFamily(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST(Brand, QuietButtonLoadsInBothForms)
{
    for (bool compact : {false, true}) {
        QmlView view;
        QQuickItem *button = view.load(
            QStringLiteral("Kestova"), QStringLiteral("QuietButton"),
            {{QStringLiteral("text"), QStringLiteral("Try again")}, {QStringLiteral("compact"), compact}}, 140);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->property("font").value<QFont>().family(), BrandFonts().sansFamily());
        EXPECT_EQ(button->implicitHeight() < 30, compact);
        EXPECT_FALSE(view.grab().isNull());
        view.expectNoWarnings();
    }
}

} // namespace
