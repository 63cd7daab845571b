#include "Views/Banners/UnwritablePreferencesBannerModel.h"

#include "App/ComposedWindow.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "UnwritableFolder.h"
#include "Views/Setup/Onboarding.h"
#include "WaitFor.h"

#include <QAccessible>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What mends the folder follows why it can't be written and whose it is;
// a name or folder that a shell would split is quoted.
TEST(UnwritablePreferencesBanner, SaysWhatMendsTheFolder)
{
    const auto refused = [](const QString &folder, int error) {
        return UserDefaults::Unwritable{
            .folder = folder, .error = error, .reason = QString::fromLocal8Bit(std::strerror(error))};
    };
    const QString folder = u"/home/ann/.config/com.veltrano.kestovacontent"_s;
    const QString holds = u"Until it can, what you choose holds only until Kestova quits."_s;
    const struct
    {
        const char *name;
        UserDefaults::Unwritable unwritable;
        bool ownedByUser;
        QString user;
        QString fix;
        QString command;
    } cases[] = {
        {"another's", refused(folder, EACCES), false, u"ann"_s,
         u"To give it back to your user, run this in a terminal:"_s,
         u"sudo chown -R ann: /home/ann/.config/com.veltrano.kestovacontent"_s},
        {"another's, quoted", refused(u"/home/o'neil/my config"_s, EACCES), false, u"o'neil"_s,
         u"To give it back to your user, run this in a terminal:"_s,
         u"sudo chown -R 'o'\\''neil': '/home/o'\\''neil/my config'"_s},
        {"the user's own, by its mode", refused(folder, EACCES), true, u"ann"_s,
         u"To let your user write it again, run this in a terminal:"_s,
         u"chmod -R u+rwX /home/ann/.config/com.veltrano.kestovacontent"_s},
        {"a read-only disk", refused(folder, EROFS), true, u"ann"_s,
         u"The disk it is on is mounted read-only: mount it for writing, then start Kestova again."_s, QString()},
        {"unchangeable", refused(folder, EPERM), false, u"ann"_s, u"Your user needs the right to write it."_s,
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const UnwritablePreferencesBannerModel::Text text =
            UnwritablePreferencesBannerModel::text(c.unwritable, c.ownedByUser, c.user);
        EXPECT_EQ(text.sentence,
                  u"The folder %1 can't be written (%2). "_s.arg(c.unwritable.folder, c.unwritable.reason) + holds);
        EXPECT_EQ(text.fix, c.fix);
        EXPECT_EQ(text.command, c.command);
    }
}

// Shown for a preferences folder that can't be written, with its card;
// not for one that can, nor for preferences that can't be read (the
// damaged-files banner names those).
TEST(UnwritablePreferencesBanner, ShownForAFolderThatCantBeWritten)
{
    TempHome home;
    const UserDefaults writable(home.path(u"fine/defaults.ini"_s));
    EXPECT_FALSE(UnwritablePreferencesBannerModel(writable).shown());
    const UserDefaults damaged(home.path(u"damaged/defaults.ini"_s));
    writeFile(damaged.filePath(), "\xff\xfe");
    EXPECT_FALSE(UnwritablePreferencesBannerModel(damaged).shown());

    const QString folder = home.path(u"sudo-made"_s);
    const UserDefaults defaults(folder + u"/defaults.ini"_s);
    writeFile(defaults.filePath(), "[General]\n");
    const UnwritableFolder unwritable(folder);
    if (unwritable.unavailable())
        GTEST_SKIP() << unwritable.unavailable()->toStdString();
    UnwritablePreferencesBannerModel banner(defaults);
    ASSERT_TRUE(banner.shown());
    EXPECT_EQ(banner.title(), u"Kestova can't save its settings"_s);
    EXPECT_TRUE(banner.sentence().startsWith(u"The folder "_s + folder + u" can't be written ("_s))
        << banner.sentence().toStdString();
    EXPECT_TRUE(banner.command().endsWith(u": "_s + folder)) << banner.command().toStdString();
    banner.copyCommand();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), banner.command());

    QmlView view;
    QQuickItem *card =
        view.load(u"Kestova"_s, u"UnwritablePreferencesBanner"_s, {{u"banner"_s, QVariant::fromValue(&banner)}}, 760);
    ASSERT_TRUE(card);
    for (const auto &[name, text] : {std::pair{u"title"_s, banner.title()},
                                     {u"sentence"_s, banner.sentence()},
                                     {u"fix"_s, banner.fix()},
                                     {u"command"_s, banner.command()}})
        EXPECT_EQ(view.find(name)->property("text").toString(), text) << name.toStdString();
    view.grab();
    EXPECT_GE(card->height(),
              view.find(u"command"_s)->mapToItem(card, QPointF(0, 0)).y() + view.find(u"command"_s)->height());
    view.savePng(u"unwritable-preferences-banner"_s);
    view.expectNoWarnings();
}

// The folder given back (the user ran the banner's command) after the user
// closed the banner: at its next look the banner has gone for good, and
// what the session kept is in the file at once, with no change of a setting
// to carry it there. Before, the banner stayed for the session and what it kept was lost at
// quit unless a later change was saved.
TEST(UnwritablePreferencesBanner, GoesOnceTheFolderCanBeWrittenAndSavesWhatTheSessionKept)
{
    TempHome home;
    const QString folder = home.path(u"sudo-made"_s);
    UserDefaults defaults(folder + u"/defaults.ini"_s);
    ASSERT_FALSE(defaults.setValue(u"autoTranscribe"_s, true));
    std::optional<UnwritableFolder> unwritable(std::in_place, folder);
    if (unwritable->unavailable())
        GTEST_SKIP() << unwritable->unavailable()->toStdString();
    UnwritablePreferencesBannerModel banner(defaults);
    ASSERT_TRUE(banner.shown());
    for (const auto &[key, value] :
         {std::pair{u"autoTranscribe"_s, false}, {u"onboarding.consentAcknowledged"_s, true}}) {
        const std::optional<UserDefaults::Failure> failure = defaults.setValue(key, value);
        ASSERT_TRUE(failure && failure->keptForSession);
    }

    // Closed by the user, it stays closed while the folder refuses as before.
    banner.dismiss();
    EXPECT_FALSE(banner.shown());
    EXPECT_EQ(banner.title(), QString());

    unwritable.reset();
    // Its looks come every few seconds.
    EXPECT_TRUE(waitFor([&] { return banner.command().isEmpty(); }, 60000));
    EXPECT_FALSE(banner.shown());
    EXPECT_EQ(banner.title(), QString());
    const QByteArray saved = readFile(defaults.filePath());
    EXPECT_TRUE(saved.contains("autoTranscribe=false")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("onboarding.consentAcknowledged=true")) << saved.toStdString();
}

// Over each step of the wizard, in a window of a laptop's screen and of a
// desktop's (and at one and a half times, as the "…AtScale" test runs it),
// the card keeps its buttons inside its border; its close button puts it
// away for the session. Before, the wizard's column kept the card at the
// height it had before its sentence wrapped, and "Copy command" crossed its
// bottom border; the card could not be closed.
TEST(UnwritablePreferencesBanner, OverTheWizardItsButtonsLieInsideItAndItCloses)
{
    ComposedWindow composed;
    const UserDefaults defaults = UserDefaults::standard(u"com.veltrano.kestovacontent"_s);
    writeFile(defaults.filePath(), "[General]\n");
    const UnwritableFolder unwritable(QFileInfo(defaults.filePath()).absolutePath());
    if (unwritable.unavailable())
        GTEST_SKIP() << unwritable.unavailable()->toStdString();
    ASSERT_NO_FATAL_FAILURE(composed.compose());
    composed.window->show();
    ASSERT_TRUE(waitFor([&] { return composed.window->isExposed(); }));
    const auto card = [&] { return composed.find(u"unwritablePreferences"_s); };
    ASSERT_TRUE(card() && card()->isVisible());
    // The scene rects of the card's inside (within its 1-point border) and
    // of its button `name`, once the window has been drawn twice alike.
    const auto rects = [&](const QString &name) {
        std::pair<QRectF, QRectF> now, before;
        waitFor([&] {
            composed.window->grabWindow();
            QQuickItem *button = QmlView::findIn(card(), name);
            before = now;
            now = {card()->mapRectToScene(card()->boundingRect()).adjusted(1, 1, -1, -1),
                   button->mapRectToScene(button->boundingRect())};
            return now == before;
        });
        return now;
    };
    for (const QSize size : {QSize(1440, 900), QSize(1366, 768)}) {
        composed.window->resize(size);
        for (const Onboarding::Step &step : Onboarding::steps()) {
            composed.context->onboarding().jump(step.id);
            for (const QString &name : {u"copyCommand"_s, u"dismiss"_s}) {
                const auto [inside, button] = rects(name);
                EXPECT_TRUE(inside.contains(button))
                    << size.width() << "×" << size.height() << ", " << step.id.toStdString() << ": "
                    << name.toStdString() << " at " << button.y() << "–" << button.bottom() << ", the card's inside "
                    << inside.y() << "–" << inside.bottom();
            }
        }
    }
    composed.context->onboarding().jump(u"consent"_s);
    composed.savePng(u"unwritable-preferences-wizard"_s);

    QQuickItem *dismiss = QmlView::findIn(card(), u"dismiss"_s);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dismiss);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Dismiss"_s);
    QMetaObject::invokeMethod(dismiss, "clicked");
    EXPECT_TRUE(waitFor([&] { return !card()->isVisible(); }));
    composed.savePng(u"unwritable-preferences-wizard-closed"_s);
    // What the program says of the folder, and of a desktop it has not.
    composed.view.expectNoWarnings(
        {u"Couldn't save "_s, u"Preferences: the folder "_s, u"lookup: Cannot autolaunch D-Bus"_s});
}

} // namespace
