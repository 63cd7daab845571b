// The video style sheet of the real program on a workspace whose pipeline
// runs (python3 and ffmpeg): run by "VideoStyleOnXvfb"; skipped elsewhere.
// Points are clicked where the sheet's layout puts them in a 1400 × 900 window.

#include "App/MainWindowProgram.h"
#include "App/StoredPool.h"
#include "TestWorkspace.h"

#include <QRegularExpression>

namespace {

// A still runs still.py and ffmpeg at nice level 15, behind the others in view.
constexpr int stillWaitMs = 300000;

class VideoStyleProgram : public MainWindowProgram
{
protected:
    void click(QPoint screen)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }
    // Eight wheel steps at `screen`: button 5 down, 4 up.
    void wheel(QPoint screen, int button)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("8"), QStringLiteral("--delay"),
                 QStringLiteral("80"), QString::number(button)});
    }
    // A point of the video style sheet (980 × 760, centred) and of the
    // template editor (900 × 700, centred), on the screen.
    QPoint sheetPoint(QPoint inSheet) const
    {
        const QRect frame = x11.mapped(title).constFirst().geometry;
        return frame.topLeft() + QPoint((frame.width() - 980) / 2, (frame.height() - 760) / 2) + inSheet;
    }
    QPoint editorPoint(QPoint inEditor) const
    {
        const QRect frame = x11.mapped(title).constFirst().geometry;
        return frame.topLeft() + QPoint((frame.width() - 900) / 2, (frame.height() - 700) / 2) + inEditor;
    }
    // Where the sheet's layout puts a look's poster and its pencil.
    static QPoint tileCentre(int index) { return gridOrigin + QPoint(index * (tileWidth + 16) + tileWidth / 2, 150); }
    static QPoint pencil(int index)
    {
        return gridOrigin + QPoint(index * (tileWidth + 16) + tileWidth - 11, int(tileWidth * 16 / 9) + 8 + 11);
    }
    static constexpr QPoint gridOrigin{28, 186};
    static constexpr int tileWidth = 169;
    // In the editor: the preview's corner, the hook style picker and the
    // entries of its list, 30 points apart below it.
    static constexpr QPoint previewOrigin{24, 82};
    static constexpr QPoint stylePicker{641, 152};
    static QPoint styleEntry(int index) { return stylePicker + QPoint(0, 42 + 30 * index); }
};

TEST_F(VideoStyleProgram, TheSheetSwitchesCustomisesAndSaves)
{
    finishWizard();
    TestWorkspace::layOut();
    start();
    x11.resize(window, 1400, 900);
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).constFirst().geometry.size() == QSize(1400, 900); }));

    // The rail's settings menu (its gear at the bottom, once drawn at the
    // new size): "Video style…" is its fourth entry. The menu opens above
    // the gear.
    const QRect frame = x11.mapped(title).constFirst().geometry;
    const QPoint gear = frame.topLeft() + QPoint(231, frame.height() - 24);
    const QRect aboveGear(frame.left(), frame.bottom() - 300, 400, 250);
    ASSERT_TRUE(waitForDrawn(QRect(gear - frame.topLeft() - QPoint(12, 12), QSize(24, 24))));
    ASSERT_TRUE(clickUntilChanged(gear, aboveGear));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Return")});
    savePng(QStringLiteral("video-style-sheet-opened"));
    // Stills replace the live previews of the looks in view.
    ASSERT_TRUE(waitForLog(QStringLiteral("look preview boxed-"), stillWaitMs));
    ASSERT_TRUE(waitForLog(QStringLiteral("look preview editorial-"), stillWaitMs));
    savePng(QStringLiteral("video-style-sheet-stills"));

    // A click on an inactive look switches it on.
    click(sheetPoint(tileCentre(3)));
    ASSERT_TRUE(waitFor([&] { return storedPool().contains(QStringLiteral("magazine")); }));
    savePng(QStringLiteral("video-style-sheet-switched"));

    // The pencil of "Boxed" opens the editor on a copy; its hook becomes a band.
    // Each click waits for what it opens to be drawn: a click that comes
    // before the list is laid out closes it unchosen.
    const auto around = [](QPoint centre, QSize size) {
        return QRect(centre - QPoint(size.width() / 2, size.height() / 2), size);
    };
    ASSERT_TRUE(clickUntilChanged(sheetPoint(pencil(0)), around(editorPoint(stylePicker), QSize(200, 28))));
    savePng(QStringLiteral("template-editor-opened"));
    // The wheel over the controls (a sheet over the sheet) scrolls them, and
    // back.
    const QRect column(editorPoint({360, 90}), QSize(500, 560));
    const auto grabColumn = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, column.x(), column.y(), column.width(), column.height())
            .toImage();
    };
    const QImage unscrolled = grabColumn();
    wheel(editorPoint(stylePicker + QPoint(-120, 200)), 5);
    EXPECT_TRUE(waitFor([&] { return grabColumn() != unscrolled; }));
    savePng(QStringLiteral("template-editor-wheel"));
    // How far a wheel step scrolls depends on the pace of the steps before
    // it, which a loaded machine changes: the wheel goes up until the
    // column, once still (a click on a column still moving only stops it),
    // shows its top band (the pointer is below it) as it was.
    const auto band = [&](const QImage &picture) { return picture.copy(0, 0, picture.width(), 80); };
    const QRect columnInWindow = column.translated(-x11.mapped(title).constFirst().geometry.topLeft());
    bool atTop = false;
    for (int round = 0; round < 6 && !atTop; ++round) {
        wheel(editorPoint(stylePicker + QPoint(-120, 200)), 4);
        const auto [still, settled] = waitForStillImage([&] { return picture(columnInWindow); }, 150, 30000);
        atTop = settled && band(still) == band(unscrolled);
    }
    EXPECT_TRUE(atTop);
    ASSERT_TRUE(clickUntilChanged(editorPoint(stylePicker), around(editorPoint(styleEntry(3)), QSize(160, 24))));
    ASSERT_TRUE(
        clickUntilChanged(editorPoint(styleEntry(3)), around(editorPoint(stylePicker), QSize(200, 28)))); // "Band"
    // Drag the band 200 points down, past the 10-point threshold (X hands
    // the moves to the program in order).
    const QPoint from = editorPoint(previewOrigin + QPoint(150, int(533 * 0.31)));
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 20; ++step)
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y() + step * 10)});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    savePng(QStringLiteral("template-editor-band-dragged"));
    keys({QStringLiteral("Return")});
    const QString custom = Workspace::root() + QStringLiteral("/templates/custom-1.json");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(custom); }));
    const QJsonObject hook =
        QJsonDocument::fromJson(readFile(custom)).object().value(QStringLiteral("hook")).toObject();
    EXPECT_EQ(hook.value(QStringLiteral("style")), QStringLiteral("band"));
    EXPECT_NEAR(hook.value(QStringLiteral("y")).toDouble(), 0.31 + 200 / 533.0, 0.03);
    // The copy is a tile of its own, in the fourth row. Its still queues
    // behind those of the rows scrolled past (about half a minute each on a
    // loaded machine): the picture shows its live preview or its still.
    wheel(sheetPoint(tileCentre(2)), 5);
    savePng(QStringLiteral("video-style-sheet-custom-look"));
    EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("kestova.previews: .*failed")))) << log.toStdString();

    // Return closes the sheet; Settings… shows the same screen as a page.
    keys({QStringLiteral("Return")});
    savePng(QStringLiteral("video-style-sheet-closed"));
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([&] { return x11.mapped(QStringLiteral("Settings")).size() == 1; }));
    const X11Windows::Window settings = x11.mapped(QStringLiteral("Settings")).constFirst();
    EXPECT_EQ(settings.geometry.size(), QSize(980, 680));
    click(settings.geometry.topLeft() + QPoint(60, 189)); // "Video style", the third section
    EXPECT_TRUE(waitFor([&] {
        return UserDefaults::standard(contentId).stringValue(QStringLiteral("settings.section")) ==
               QStringLiteral("videoStyle");
    }));
    savePng(QStringLiteral("settings-video-style"), settings.id);
}

} // namespace
