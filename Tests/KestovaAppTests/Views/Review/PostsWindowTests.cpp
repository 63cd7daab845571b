// The posts section in a real window on an X server (Xvfb), driven by key
// presses that go through the X server: run by the "PostsWindowOnXvfb" test;
// skipped elsewhere.

#include "PostsFixture.h"
#include "QtPrinters.h"
#include "Views/Brand/ViewImages.h"
#include "Views/Recording/ContentFilterModel.h"
#include "WaitFor.h"
#include "WaitForFrame.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The first item named `name` in the visual tree below `root` (delegates
// of repeaters and loaders are not QObject children of the view).
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

class PostsWindow : public ::testing::Test, protected PostsFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            GTEST_SKIP() << "needs an X server";
        ViewImages::install(engine, {.workspace = ws});
    }

    // `type` of the module with `properties`, alone in a window `width` wide
    // that follows its height, shown and holding the keyboard.
    QQuickItem *show(const QString &type, const QVariantMap &properties, int width)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestova\n" + type.toUtf8() + " {}\n", QUrl());
        QObject *object = component.createWithInitialProperties(properties);
        EXPECT_TRUE(object) << qPrintable(component.errorString());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item)
            return nullptr;
        window = std::make_unique<QQuickWindow>();
        window->setColor(QColor(0x0c, 0x0b, 0x0a));
        item->setParent(window.get());
        item->setParentItem(window->contentItem());
        item->setX(24);
        item->setY(24);
        item->setWidth(width);
        window->resize(width + 48, qMin(int(item->implicitHeight()) + 48, 2350));
        QObject::connect(item, &QQuickItem::implicitHeightChanged, window.get(), [this, item] {
            window->resize(window->width(), qMin(int(item->implicitHeight()) + 48, 2350));
        });
        window->show();
        window->requestActivate();
        EXPECT_TRUE(waitFor([this] { return window->isExposed() && window->isActive(); }));
        return item;
    }

    // Keys through the X server's test extension, as a keyboard sends them.
    static void keys(const QStringList &names)
    {
        QProcess xdotool;
        xdotool.start(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"60"_s} + names);
        ASSERT_TRUE(xdotool.waitForFinished(30000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().constData();
    }
    static void type(const QString &text)
    {
        QProcess xdotool;
        xdotool.start(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"40"_s, text});
        ASSERT_TRUE(xdotool.waitForFinished(30000));
    }

    QString focusName() const
    {
        QQuickItem *focused = window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    // Tab until the item named `name` inside `within` has the focus.
    bool tabTo(QQuickItem *within, const QString &name)
    {
        for (int i = 0; i < 60; ++i) {
            QQuickItem *focused = window->activeFocusItem();
            for (QQuickItem *up = focused; up; up = up->parentItem()) {
                if (up == within && focused->objectName() == name)
                    return true;
            }
            QQuickItem *before = focused;
            keys({u"Tab"_s});
            waitFor([&] { return window->activeFocusItem() != before; }, 5000);
        }
        return false;
    }

    QString savePng(const QString &name)
    {
        EXPECT_TRUE(waitForFrame(*window)); // a frame on screen before the grab
        const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name + u".png"_s;
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(window->winId()).save(path));
        return path;
    }

    QQuickItem *cardItem(QQuickItem *view, const QString &id) { return findItem(view, u"card-"_s + id); }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(PostsWindow, EditSaveCancelApproveAndTheImageMenuByKeys)
{
    QQuickItem *view = show(u"PostsByIdea"_s, {{u"model"_s, QVariant::fromValue(model.get())}}, 960);
    ASSERT_TRUE(view);
    PostCardModel *r2 = model->card(u"r2"_s);
    QQuickItem *r2Item = cardItem(view, u"r2"_s);
    ASSERT_TRUE(r2Item);

    // Tab to Edit, Space, type, Ctrl+Return saves.
    ASSERT_TRUE(tabTo(r2Item, u"edit"_s));
    keys({u"space"_s});
    ASSERT_TRUE(waitFor([&] { return r2->editing() && focusName() == u"hookField"_s; }));
    keys({u"End"_s});
    type(u" today"_s);
    ASSERT_TRUE(waitFor([&] { return r2->hookField().endsWith(u" today"_s); }));
    keys({u"ctrl+Return"_s});
    ASSERT_TRUE(waitFor([&] { return !r2->editing(); }));
    EXPECT_EQ(PostsStore::post(PostKey::make(stem, u"r2"_s), ws)->hook, u"Cheap is a position, not a strategy today"_s);

    // Escape cancels: nothing written.
    ASSERT_TRUE(tabTo(r2Item, u"edit"_s));
    keys({u"space"_s});
    ASSERT_TRUE(waitFor([&] { return r2->editing(); }));
    type(u"abandoned "_s);
    keys({u"Escape"_s});
    ASSERT_TRUE(waitFor([&] { return !r2->editing(); }));
    EXPECT_EQ(PostsStore::post(PostKey::make(stem, u"r2"_s), ws)->hook, u"Cheap is a position, not a strategy today"_s);

    // Space approves.
    ASSERT_TRUE(tabTo(cardItem(view, u"s4"_s), u"approve"_s));
    keys({u"space"_s});
    ASSERT_TRUE(waitFor(
        [&] { return PostsStore::post(PostKey::make(stem, u"s4"_s), ws)->status == SocialPost::Status::Approved; }));
    EXPECT_EQ(LedgerFile::load(state).entry(PostKey::make(stem, u"s4"_s)).review, ReviewState::approved);

    // The image menu by Space, Down and Return: its first template starts a
    // render (this workspace has no pipeline, so it fails with a sentence).
    ASSERT_TRUE(tabTo(r2Item, u"image"_s));
    keys({u"space"_s});
    QObject *menu = r2Item->findChild<QObject *>(u"imageMenu"_s);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    savePng(u"posts-image-menu"_s);
    keys({u"Down"_s, u"Return"_s});
    ASSERT_TRUE(waitFor([&] { return r2->errorText().startsWith(u"Couldn't render the image: "_s); }));
    EXPECT_FALSE(menu->property("opened").toBool());
}

TEST_F(PostsWindow, AFilterChipByTabAndSpace)
{
    ContentFilterModel filter;
    filter.setCounts(
        {{ContentIdeas::Filter::All, 9}, {ContentIdeas::Filter::Reels, 2}, {ContentIdeas::Filter::Posts, 7}});
    filter.setReadyLine(u"2 reels, 4 posts ready"_s);
    QQuickItem *bar = show(u"ContentFilterBar"_s, {{u"model"_s, QVariant::fromValue(&filter)}}, 720);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(tabTo(bar, u"chip-reels"_s));
    keys({u"space"_s});
    ASSERT_TRUE(waitFor([&] { return filter.filter() == ContentIdeas::Filter::Reels; }));
    EXPECT_TRUE(findItem(bar, u"chip-reels"_s)->property("checked").toBool());
    EXPECT_FALSE(findItem(bar, u"chip-all"_s)->property("checked").toBool());
    keys({u"space"_s}); // the chosen chip again: it stays chosen
    // Keys are handled in turn: once the Tabs after it have moved the focus,
    // that Space has done what it does.
    ASSERT_TRUE(tabTo(bar, u"chip-posts"_s));
    EXPECT_EQ(filter.filter(), ContentIdeas::Filter::Reels);
    EXPECT_TRUE(findItem(bar, u"chip-reels"_s)->property("checked").toBool());
    keys({u"Return"_s}); // Return presses as Space does
    ASSERT_TRUE(waitFor([&] { return filter.filter() == ContentIdeas::Filter::Posts; }));
    savePng(u"posts-filter-bar"_s);
}

TEST_F(PostsWindow, Screens)
{
    editLongPost();
    QQuickItem *view = show(u"PostsByIdea"_s, {{u"model"_s, QVariant::fromValue(model.get())}}, 960);
    ASSERT_TRUE(view);
    QQuickItem *picture = findItem(cardItem(view, u"r2"_s), u"picture"_s);
    ASSERT_TRUE(waitFor([&] { return picture->property("status").toInt() == 1; }));
    savePng(u"posts-by-idea"_s);

    model->setAudioOnly(true);
    model->setPendingClips({u"A"_s});
    savePng(u"posts-audio-only"_s);
}

} // namespace
