#include "Views/Setup/ConsentStepModel.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(ConsentStep, TheAcknowledgementLastsAndCopyLeavesTheQuotesOut)
{
    TempHome home;
    const UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    ConsentStepModel wizard(defaults);
    wizard.setAcknowledged(true);
    EXPECT_TRUE(ConsentStepModel(defaults).acknowledged());
    wizard.copyLine();
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QStringLiteral("I record my side of calls to turn insights into content — nothing you say is published."));
}

} // namespace
