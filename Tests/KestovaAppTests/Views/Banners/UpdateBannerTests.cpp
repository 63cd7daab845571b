#include "Views/Banners/UpdateBannerModel.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "Updates/UpdateCenterWorld.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace UpdateCenterWorld;
using AppUpdate::Failure;
using Status = UpdateBannerModel::Status;
using Outcome = Updates::CheckResult::Outcome;

// A long deadline, so that the relaunch stays on screen.
class UpdateBannerTest : public Fixture
{
protected:
    UpdateBannerTest() : Fixture(std::chrono::minutes(5)) {}

    // What one phase shows.
    struct Shown
    {
        const char *name;
        Status status;
        QString statusText;
        bool later;
        QString primary;
        bool cancel;
    };
    void expectShown(const Shown &shown)
    {
        SCOPED_TRACE(shown.name);
        EXPECT_TRUE(banner.shown());
        EXPECT_EQ(banner.headline(), QStringLiteral("Version 1.4 is available"));
        EXPECT_EQ(banner.notes(), QStringLiteral("Faster exports."));
        EXPECT_EQ(banner.status(), shown.status);
        EXPECT_EQ(banner.statusText(), shown.statusText);
        EXPECT_EQ(banner.showsLater(), shown.later);
        EXPECT_EQ(banner.primaryText(), shown.primary);
        EXPECT_EQ(banner.showsCancel(), shown.cancel);

        QmlView view;
        QQuickItem *item = view.load(QStringLiteral("Kestova"), QStringLiteral("UpdateBanner"),
                                     {{QStringLiteral("banner"), QVariant::fromValue(&banner)}}, 900);
        ASSERT_TRUE(item);
        EXPECT_GT(item->height(), 0);
        for (const auto &[name, visible] : std::initializer_list<std::pair<const char *, bool>>{
                 {"later", shown.later},
                 {"primary", !shown.primary.isEmpty()},
                 {"cancel", shown.cancel},
                 {"progressRow", shown.status == Status::Downloading}}) {
            QQuickItem *found = view.find(QString::fromUtf8(name));
            ASSERT_TRUE(found) << name;
            EXPECT_EQ(found->isVisible(), visible) << name;
        }
        EXPECT_EQ(view.find(QStringLiteral("symbol"))->property("status").toInt(), 1) << "the symbol loads";
        std::cout << "picture: "
                  << view.savePng(QStringLiteral("update-banner-") + QString::fromUtf8(shown.name)).toStdString()
                  << '\n';
        view.expectNoWarnings();
    }

    UpdateBannerModel banner{&center};
};

TEST_F(UpdateBannerTest, EveryPhaseOffscreen)
{
    checked(found());
    expectShown({"available", Status::None, QString(), true, QStringLiteral("Update now"), false});

    jobs = true;
    center.installNow();
    expectShown({"waiting", Status::Waiting,
                 QStringLiteral("Will update after the current job (or recording) finishes."), false, QString(), true});
    banner.cancel();
    EXPECT_EQ(center.phase(), UpdateCenter::Phase::Available);

    jobs = false;
    banner.primary();
    ASSERT_TRUE(waitFor([&] { return engine->preparations() == 1; }));
    engine->reportProgress(0.5);
    ASSERT_TRUE(waitFor([&] { return banner.fraction() == 0.5; }));
    expectShown({"downloading", Status::Downloading, QStringLiteral("Downloading… 50%"), false, QString(), false});
    engine->reportProgress(1);
    ASSERT_TRUE(phaseIs(UpdateCenter::Phase::Preparing));
    expectShown({"preparing", Status::Preparing, QStringLiteral("Verifying and preparing the update…"), false,
                 QString(), false});
    engine->answerPrepare(QStringLiteral("/opt/.kv-update/1.4/Kestova Content System"));
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));
    expectShown(
        {"relaunching", Status::Relaunching, QStringLiteral("Installing and relaunching…"), false, QString(), false});
}

TEST_F(UpdateBannerTest, FailuresAndDismissals)
{
    const QString message = QStringLiteral("The update isn't signed by the same developer as this app (signed with "
                                           "another key). Not installing. ")
                                .repeated(3);
    checked(found());
    banner.later();
    EXPECT_FALSE(banner.shown()) << "put off";

    engine->answerPrepare(Failure::system(message));
    center.installNow(); // "Update now" from elsewhere, while put off
    ASSERT_TRUE(phaseIs(UpdateCenter::Phase::Failed));
    EXPECT_TRUE(banner.shown()) << "a failure shows even for a dismissed version";
    expectShown({"failed", Status::Failed, message, true, QStringLiteral("Try again"), false});
    QmlView view;
    view.load(QStringLiteral("Kestova"), QStringLiteral("UpdateBanner"),
              {{QStringLiteral("banner"), QVariant::fromValue(&banner)}}, 900);
    QQuickItem *status = view.find(QStringLiteral("statusText"));
    EXPECT_GT(status->property("lineCount").toInt(), 1);
    EXPECT_FALSE(status->property("truncated").toBool()) << "a failure is never cut";

    banner.later();
    EXPECT_FALSE(banner.shown());
    EXPECT_EQ(view.item()->height(), 0) << "no banner takes no space";

    // A manual check clears the dismissal, and nothing shows while it runs.
    center.check(true);
    EXPECT_FALSE(banner.shown());
    engine->answerCheck(found());
    ASSERT_TRUE(phaseIs(UpdateCenter::Phase::Available));
    EXPECT_TRUE(banner.shown());
    view.expectNoWarnings();
}

TEST_F(UpdateBannerTest, NotesPercentagesAndAFolderThatCantBeChanged)
{
    EXPECT_EQ(UpdateBannerModel::percent(0), 0);
    EXPECT_EQ(UpdateBannerModel::percent(0.5), 50);
    EXPECT_EQ(UpdateBannerModel::percent(0.999), 99);
    EXPECT_EQ(UpdateBannerModel::percent(1), 100);

    AppUpdate::Release plain = offer;
    plain.notes = QString();
    checked(found(plain));
    QmlView view;
    view.load(QStringLiteral("Kestova"), QStringLiteral("UpdateBanner"),
              {{QStringLiteral("banner"), QVariant::fromValue(&banner)}}, 900);
    EXPECT_FALSE(view.find(QStringLiteral("notes"))->isVisible()) << "empty notes show no line";

    AppUpdate::Release wordy = offer;
    wordy.notes = QStringLiteral("Exports are faster, posts keep their pictures, and the schedule sheet remembers "
                                 "the last channel. ")
                      .repeated(6);
    wordy.version = QStringLiteral("1.5");
    engine->replaceable = false;
    checked(found(wordy));
    QQuickItem *notes = view.find(QStringLiteral("notes"));
    view.grab(); // lays the row out at the banner's width
    EXPECT_EQ(notes->property("lineCount").toInt(), 2);
    EXPECT_TRUE(notes->property("truncated").toBool());
    EXPECT_EQ(banner.primaryText(), QString());
    EXPECT_EQ(banner.blockedText(), UpdateCenter::blockedText(QStringLiteral("/opt/Kestova Content System")));
    EXPECT_TRUE(view.find(QStringLiteral("blocked"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("primary"))->isVisible());
    std::cout << "picture: " << view.savePng(QStringLiteral("update-banner-blocked")).toStdString() << '\n';
    view.expectNoWarnings();
}

} // namespace
