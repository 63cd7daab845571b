// The real `kestova` with its main window on an X server (Xvfb), driven
// with the keyboard as a user would (xdotool): run by the
// "MainWindowOnXvfb" test; skipped elsewhere.

#include "App/MainWindowProgram.h"
#include "LocalPath.h"
#include "PictureKey.h"

#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

// A row's menu covers about 360 × 140 points; the live row's pulsing pill,
// the only other thing that moves there, changes a tenth of that.
constexpr int menuPixels = 10000;

TEST_F(MainWindowProgram, AnEmptyLibraryShowsTheHero)
{
    finishWizard();
    start();
    EXPECT_FALSE(log.contains(QStringLiteral("selected ")));
    savePng(QStringLiteral("main-window-empty"));
}

TEST_F(MainWindowProgram, KeysMoveSearchDeleteAndRefresh)
{
    finishWizard();
    addRecordings();
    start();
    // The newest is selected at the start.
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    savePng(QStringLiteral("main-window-recordings"));

    // Tab reaches the refresh button, the search, "+", then the list; the
    // arrows move the selection.
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
          QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + call));
    keys({QStringLiteral("Up")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    keys({QStringLiteral("End")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + imported));

    // A typed room code narrows the list: Home then takes its only row
    // (past the search's clear button and "+").
    keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
    type(QStringLiteral("drum"));
    savePng(QStringLiteral("main-window-search"));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Home")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + call));
    keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
          QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"), QStringLiteral("Tab"), QStringLiteral("Tab"),
          QStringLiteral("End")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + imported));

    // Delete opens the sheet, Escape closes it: nothing moved. (Keys are
    // handled in turn, and a deletion at once: once Ctrl+R's rescan is
    // logged, the Escape before it has done what it does.)
    keys({QStringLiteral("Up"), QStringLiteral("Delete")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + reels));
    savePng(QStringLiteral("main-window-delete-sheet"));
    keys({QStringLiteral("Escape"), QStringLiteral("ctrl+r")});
    ASSERT_TRUE(waitForLog(QStringLiteral("the recordings are refreshed")));
    EXPECT_TRUE(trashed().isEmpty());

    // Delete, Return: media, sidecar and derived files go to the Trash and
    // the newest remaining recording is selected at once.
    keys({QStringLiteral("Delete"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    const QStringList inTrash = trashed();
    EXPECT_TRUE(inTrash.contains(reels + QStringLiteral(".mp4")) && inTrash.contains(reels + QStringLiteral(".json")))
        << inTrash.join(u' ').toStdString();
    EXPECT_EQ(inTrash.size(), 5); // with the job and output folders and the thumbnail
    EXPECT_FALSE(log.mid(consumed).contains(QStringLiteral("selected ") + reels));
    EXPECT_FALSE(QFileInfo::exists(folder() + u'/' + reels + QStringLiteral(".mp4")));

    // The recording in progress cannot go; the others can, the last leaves the hero.
    keys({QStringLiteral("Down"), QStringLiteral("Delete"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    keys({QStringLiteral("End"), QStringLiteral("Delete"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    keys({QStringLiteral("Delete"), QStringLiteral("Return"), QStringLiteral("Escape"), QStringLiteral("ctrl+r")});
    ASSERT_TRUE(waitForLog(QStringLiteral("the recordings are refreshed")));
    EXPECT_TRUE(QFileInfo::exists(folder() + u'/' + live + QStringLiteral(".mov")));

    // The call ends: the recorder ends its sidecar and no longer writes it.
    // Once the list has heard that, the last one goes: the hero shows.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    sidecar(live, {{QStringLiteral("startedAt"), now.addSecs(-300).toString(Qt::ISODate)},
                   {QStringLiteral("endedAt"), now.toString(Qt::ISODate)}});
    standInRecorder().setWriting({});
    ASSERT_TRUE(waitForLog(live + QStringLiteral(": no longer being recorded")));
    keys({QStringLiteral("Delete"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("nothing selected")));
    EXPECT_FALSE(QFileInfo::exists(folder() + u'/' + live + QStringLiteral(".mov")));
    savePng(QStringLiteral("main-window-all-deleted"));

    // From the list, Tab reaches the settings menu; Return opens it.
    ASSERT_NO_FATAL_FAILURE(openSettingsMenu());
    savePng(QStringLiteral("main-window-settings-menu"));
    keys({QStringLiteral("Escape")});
}

// A call whose disk filled: the recorder broke its part off and waits for
// room to go on. The row, the details and the sidebar's recorder chip say
// the call is paused because the disk is full, not that it is being
// recorded; once the recorder no longer names the part, it is a finished
// recording at once. An old call copied in a moment ago (a restore from a
// backup) is not being recorded either.
TEST_F(MainWindowProgram, APausedCallSaysTheDiskIsFull)
{
    finishWizard();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto stemOf = [](const QDateTime &utc) {
        return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    };
    const QString part = stemOf(now.addSecs(-60));
    ASSERT_TRUE(MediaFixtures::video(folder() + u'/' + part + QStringLiteral(".mov"), 640, 360, 15));
    sidecar(part, {{QStringLiteral("startedAt"), now.addSecs(-60).toString(Qt::ISODate)},
                   {QStringLiteral("endedAt"), QJsonValue::Null},
                   {QStringLiteral("callName"), QStringLiteral("Weekly sync")}});
    const QString restored = stemOf(now.addDays(-285));
    ASSERT_TRUE(MediaFixtures::video(folder() + u'/' + restored + QStringLiteral(".mp4"), 640, 360, 3));
    sidecar(restored, {{QStringLiteral("startedAt"), now.addDays(-285).toString(Qt::ISODate)},
                       {QStringLiteral("endedAt"), QJsonValue::Null}});
    StandInRecorder &recorder = standInRecorder();
    recorder.setWriting({}, part);

    start();
    // The chip is told in the same look as the list.
    ASSERT_TRUE(
        waitForLogLines({QStringLiteral("selected ") + part, part + QStringLiteral(": Paused: the disk is full")}));
    ASSERT_TRUE(waitForStill());
    savePng(QStringLiteral("main-window-paused-call"));
    keys({QStringLiteral("ctrl+r")});
    ASSERT_TRUE(waitForLog(QStringLiteral("the recordings are refreshed")));
    EXPECT_FALSE(log.contains(restored + QStringLiteral(": "))) << log.toStdString();

    // The call ended while it waited: the part is finished at once.
    recorder.setWriting({});
    ASSERT_TRUE(waitForLog(part + QStringLiteral(": no longer being recorded")));
    EXPECT_FALSE(log.contains(restored + QStringLiteral(": "))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral(".qml:"))) << log.toStdString();
}

// The review ledger is damaged: the window names it in a banner, the reels
// show no review state, and nothing is written over the file.
TEST_F(MainWindowProgram, ADamagedLedgerIsNamedInABanner)
{
    finishWizard();
    addRecordings();
    const QString ledger = AppState::shared().root + QStringLiteral("/reels.json");
    const QByteArray damaged = QByteArray(R"({"reels": {")") + reels.toUtf8() + R"(/A_first-idea.mp4": {"review": )";
    writeFile(ledger, damaged);
    start();
    // The ledger loads beside the recordings' scan: either may log first.
    ASSERT_TRUE(waitForLogLines(
        {QStringLiteral("reels.json can't be read; fix or remove it."), QStringLiteral("selected ") + live}));
    ASSERT_TRUE(keyToList());
    keys({QStringLiteral("Down"), QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + reels));
    // The pane and its posters, right of the list (whose live row pulses).
    const QSize size = x11.mapped(title).constFirst().geometry.size();
    ASSERT_TRUE(waitForPicture(
        QRect(270, 0, size.width() - 270, size.height()), [](const QImage &) { return true; }, 300));
    savePng(QStringLiteral("main-window-damaged-ledger"));
    EXPECT_EQ(readFile(ledger), damaged);
}

// Where the desktop has no file manager on the bus and no program that
// opens files (no xdg-open), every action that shows nothing by itself
// answers in the window's note, with its place: "Show in File Manager" from
// a row's menu, and each such entry of the detail header's "…", where
// "Publish queued" with nothing queued says so too, as well as in the
// recording's chat, which is not on screen.
TEST_F(MainWindowProgram, OnADesktopWithoutAnOpenerEveryMenuAnswersInTheWindow)
{
    finishWizard();
    addRecordings();
    start({}, {{QStringLiteral("PATH"), pathWithout(QStringLiteral("xdg-open"))}});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    ASSERT_TRUE(keyToList());
    keys({QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + call));
    const QRect whole(QPoint(0, 0), x11.mapped(title).constFirst().geometry.size());
    const QString media = folder() + u'/' + call + QStringLiteral(".mp4");
    const QString noFileManager = QStringLiteral("The desktop has no file manager that shows this. It is here: ");
    const QImage withoutMenu = picture(whole);
    keys({QStringLiteral("Menu")});
    ASSERT_TRUE(waitForLargeChange(whole, withoutMenu, menuPixels)); // the row's menu is up
    keys({QStringLiteral("Return")});                                // its first entry
    ASSERT_TRUE(waitForLog(noFileManager + media));
    savePng(QStringLiteral("desktop-refusal-show-in-file-manager"));
    keys({QStringLiteral("Escape")});

    // The note stands over the window's foot, in its middle.
    const QRect note(whole.width() / 2 - 280, whole.height() - 24 - 110, 560, 110);
    ASSERT_TRUE(waitForDrawn(QRect(moreActions - QPoint(18, 18), QSize(36, 36)))); // the pane's header
    const auto choose = [&](int downs) {
        const QImage before = picture(whole);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QString::number(moreActions.x()), QString::number(moreActions.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        ASSERT_TRUE(waitForLargeChange(whole, before, menuPixels)); // the menu is up
        const QImage withoutNote = picture(note);
        QStringList presses(downs, QStringLiteral("Down"));
        keys(presses << QStringLiteral("Return"));
        ASSERT_TRUE(waitForLargeChange(note, withoutNote, 5000)) << "no note over the window's foot";
    };
    const QString noOpener = QStringLiteral("The desktop has no application that opens this. It is here: ");
    const struct
    {
        int downs;
        QString line;
        const char *picture;
    } entries[] = {
        {1, noFileManager + media, "desktop-refusal-more-menu"},
        {2, noOpener + media, nullptr},
        {3, noOpener + Workspace::root() + QStringLiteral("/output"), nullptr},
        {4, noOpener + Workspace::root() + QStringLiteral("/brand.md"), "desktop-refusal-more-menu-brand"},
    };
    for (const auto &entry : entries) {
        SCOPED_TRACE(entry.downs);
        choose(entry.downs);
        ASSERT_TRUE(waitForLog(entry.line));
        if (entry.picture)
            savePng(QString::fromLatin1(entry.picture));
        keys({QStringLiteral("Escape")});
    }

    // "Publish queued", the fifth: nothing is queued.
    choose(5);
    savePng(QStringLiteral("publish-queued-nothing-queued"));
    const QString chat = AppState::shared().root + QStringLiteral("/chats/") + call + QStringLiteral(".json");
    ASSERT_TRUE(waitFor([&] { return readFile(chat).contains("Nothing is queued to publish"); }))
        << readFile(chat).toStdString();
}

TEST_F(MainWindowProgram, TheWindowComesBackWhereAndAsBigAsItWasLeft)
{
    finishWizard();
    start();
    x11.resize(window, 1300, 800);
    // X has it at the new size: the program has heard of it before it hears
    // of the keys sent after (X delivers in order).
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).constFirst().geometry.size() == QSize(1300, 800); }));
    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    const QJsonObject saved = UserDefaults::standard(contentId).value(QStringLiteral("mainWindow.geometry")).toObject();
    EXPECT_EQ(saved.value(QStringLiteral("width")).toInt(), 1300);
    EXPECT_EQ(saved.value(QStringLiteral("height")).toInt(), 800);

    log.clear();
    consumed = 0;
    start();
    EXPECT_EQ(x11.mapped(title).constFirst().geometry.size(), QSize(1300, 800));
}

// A new user: nothing in the home yet, a stand-in for uv first on PATH (it
// makes a venv whose python answers the set-up's questions). The wizard
// opens on Updates; Return goes on once its check has ended, the system
// check passes, and Return goes on to the recorder step. Ctrl+Q quits.
TEST_F(MainWindowProgram, ANewUserGetsThroughUpdatesAndTheFirstRunCheck)
{
    start(standInUv());
    savePng(QStringLiteral("new-user-updates"));
    ASSERT_TRUE(returnUntil(QStringLiteral("systemCheck")));
    // The check passes (it notes the version it passed for).
    ASSERT_TRUE(waitFor([&] {
        return UserDefaults::standard(contentId).stringValue(QStringLiteral("systemCheck.passedVersion")).has_value();
    }));
    savePng(QStringLiteral("new-user-system-check"));
    ASSERT_TRUE(returnUntil(QStringLiteral("recorder")));
    const QJsonObject record = onboardingRecord();
    EXPECT_EQ(record.value(QStringLiteral("completed")).toArray(),
              QJsonArray({QStringLiteral("systemCheck"), QStringLiteral("updates")}));
    EXPECT_FALSE(record.value(QStringLiteral("complete")).toBool());
    savePng(QStringLiteral("new-user-recorder"));

    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// "Add video…" in the settings menu opens the import sheet; its "Choose
// file…" the file dialog (GTK's, as on a GNOME desktop), where the keys
// choose every file of a folder that the dialog offers. The box is ticked
// by Space and Return adds from it: both files are imported and the last
// selected.
TEST_F(MainWindowProgram, AddVideoChosenInTheFileDialog)
{
    finishWizard();
    // A folder beside the recordings: the dialog opens in the videos folder.
    const QString pick = home.videos() + QStringLiteral("/to-add");
    QDir().mkpath(pick);
    ASSERT_TRUE(MediaFixtures::video(pick + QStringLiteral("/a.mp4"), 320, 180, 2));
    ASSERT_TRUE(
        MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=320x180:rate=5:duration=2"), QStringLiteral("-c:v"),
                               QStringLiteral("mpeg4"), QStringLiteral("-f"), QStringLiteral("mov")},
                              pick + QStringLiteral("/talk.mov")));
    writeFile(pick + QStringLiteral("/notes.mkv"), "not offered");
    start({}, {{QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3")}});

    // The settings button; the menu's third entry.
    ASSERT_NO_FATAL_FAILURE(openSettingsMenu());
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("import sheet opened with 0 files")));
    savePng(QStringLiteral("import-sheet-program"));

    // "Choose file…" has the keys: the dialog opens over the window, in the
    // videos folder.
    keys({QStringLiteral("Return")});
    const QString dialogTitle = QStringLiteral("Choose video or audio");
    ASSERT_TRUE(waitFor([&] { return !x11.mapped(dialogTitle).isEmpty(); }));
    const xcb_window_t dialog = x11.mapped(dialogTitle).constFirst().id;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog)});
    savePng(QStringLiteral("import-file-dialog-opened"), dialog);
    ASSERT_TRUE(waitForStill(dialogTitle)); // the videos folder listed
    // The file list has the keys, on "Kestova": Down, Return go into
    // "to-add", whose Ctrl+A takes the two offered files. (No typed path: the
    // location field's completions can take the Return.)
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    // The folder's listing comes a moment after it is entered and can miss
    // a Ctrl+A on a loaded machine (a Return with nothing selected does
    // nothing): the choice is made again until it lands.
    const QString chose = QStringLiteral("chose 2 of 2 files");
    bool chosen = false;
    for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
        ASSERT_TRUE(waitForStill(dialogTitle));
        keys({QStringLiteral("ctrl+a")});
        if (attempt == 0)
            savePng(QStringLiteral("import-file-dialog"), dialog);
        keys({QStringLiteral("Return")});
        chosen = logShows(chose, 4000);
    }
    ASSERT_TRUE(chosen) << log.mid(consumed).toStdString();
    savePng(QStringLiteral("import-sheet-chosen"));
    EXPECT_FALSE(log.contains(QStringLiteral("Popup can only be centered"))) << log.toStdString();

    // The box has the keys once the list is filled: Space ticks it, and
    // Return adds from it.
    keys({QStringLiteral("space"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral(".mov")));
    QStringList media =
        QDir(folder()).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.mov")}, QDir::Files, QDir::Name);
    ASSERT_EQ(media.size(), 2) << media.join(u' ').toStdString();
    const QString last = QFileInfo(media.filter(QStringLiteral(".mov")).constFirst()).completeBaseName();
    EXPECT_EQ(QFileInfo(media.filter(QStringLiteral(".mp4")).constFirst()).completeBaseName() + QStringLiteral("-2"),
              last);
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + last));
    EXPECT_TRUE(QFileInfo::exists(pick + QStringLiteral("/talk.mov")));
    savePng(QStringLiteral("main-window-imported"));
}

// How well `ink` reads on `paper`: the ratio of their relative luminances
// (1 to 21; body text wants 4.5).
double contrast(QColor ink, QColor paper)
{
    const auto luminance = [](QColor colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(ink);
    const double b = luminance(paper);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How often each colour shows in `area` of `picture`.
QHash<QRgb, int> colourCounts(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    return counts;
}

// The commonest colour: the background the words are drawn on.
QRgb paperOf(const QHash<QRgb, int> &counts)
{
    QRgb paper = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most)
            std::tie(paper, most) = std::pair(it.key(), it.value());
    }
    return paper;
}

// The lightness (0 to 1) of the background in `area` of `picture`.
double paperLightness(const QImage &picture, const QRect &area)
{
    return QColor(paperOf(colourCounts(picture, area))).lightnessF();
}

// The contrast of the words in `area` of `picture`: the colour furthest
// from the background is the words' strokes.
double wordsContrast(const QImage &picture, const QRect &area)
{
    const QHash<QRgb, int> counts = colourCounts(picture, area);
    const QRgb paper = paperOf(counts);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(it.key()), QColor(paper)));
    return best;
}

// Where no desktop is known (plain X, no XDG_CURRENT_DESKTOP, no portal) Qt
// draws its own file dialog in the window: its path bar reads in the
// brand's palette, as buttons and as the field Ctrl+L opens, and a path
// typed there chooses its file. Nothing in QML complains.
TEST_F(MainWindowProgram, QtsOwnFileDialogReadsInTheBrandsPaletteAndTakesATypedPath)
{
    finishWizard();
    const QString file = home.videos() + QStringLiteral("/to-add/a.mp4");
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(MediaFixtures::video(file, 320, 180, 2));
    start({}, {{QStringLiteral("XDG_CURRENT_DESKTOP"), QString()},
               {QStringLiteral("DESKTOP_SESSION"), QString()},
               {QStringLiteral("QT_QPA_PLATFORMTHEME"), QString()}});
    ASSERT_NO_FATAL_FAILURE(openSettingsMenu());
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("import sheet opened with 0 files")));
    const QRect whole(QPoint(), x11.mapped(title).constFirst().geometry.size());
    QImage sheet; // once the sheet has come in and stands still
    ASSERT_TRUE(waitForPicture(whole, [&](const QImage &now) {
        sheet = now;
        return true;
    }));
    keys({QStringLiteral("Return")}); // "Choose file…"
    // The dialog fades in over the sheet in the middle of the window (the
    // rail can change meanwhile: the schedule's line once its state is
    // read); on a loaded machine two frames of the fade can come further
    // apart than a window's usual stillness.
    const QRect middle(whole.width() / 4, whole.height() / 4, whole.width() / 2, whole.height() / 2);
    QImage crumbs;
    ASSERT_TRUE(waitForPicture(
        whole,
        [&](const QImage &now) {
            crumbs = now;
            return now.copy(middle) != sheet.copy(middle);
        },
        600));
    savePng(QStringLiteral("file-dialog-no-desktop"));

    // Ctrl+L turns the path's buttons into a field: the band at the top
    // that changes is the path bar.
    keys({QStringLiteral("ctrl+l")});
    // The band where the field differs from the buttons, once the whole
    // field is drawn (a loaded machine can show a part of it first).
    const auto changedBand = [&](const QImage &now) {
        QRect band;
        for (int y = 0; y < whole.height(); ++y) {
            int left = -1;
            int right = -1;
            for (int x = 0; x < whole.width(); ++x) {
                if (crumbs.pixel(x, y) != now.pixel(x, y)) {
                    left = left < 0 ? x : left;
                    right = x;
                }
            }
            if (left >= 0)
                band |= QRect(left, y, right - left + 1, 1);
            else if (!band.isNull() && y > band.bottom() + 4)
                break;
        }
        return band;
    };
    QImage field;
    QRect bar;
    ASSERT_TRUE(waitForPicture(whole, [&](const QImage &now) {
        field = now;
        bar = changedBand(now);
        return bar.height() > 10;
    })) << "no path bar changed";
    savePng(QStringLiteral("file-dialog-no-desktop-path-field"));
    EXPECT_LT(paperLightness(crumbs, bar), 0.2) << "the path's buttons on a light bar";
    EXPECT_GE(wordsContrast(crumbs, bar), 4.5) << "the path as buttons";
    EXPECT_GE(wordsContrast(field, bar), 4.5) << "the path as a field";

    // A path typed in the field and Return choose the file.
    keys({QStringLiteral("ctrl+a")});
    type(file);
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("chose 1 of 1 files")));
    savePng(QStringLiteral("import-sheet-typed-path"));
    EXPECT_FALSE(log.contains(QStringLiteral(".qml:"))) << log.toStdString();
}

// A fully handled call (both reels rejected) goes through the settings
// menu's bulk offload, another call through its row's menu (Menu key); the
// source tab of each then says it was offloaded, with its still.
TEST_F(MainWindowProgram, OffloadFromTheSettingsMenuAndTheRowsMenu)
{
    finishWizard();
    addRecordings();
    for (const QString &stem : {reels, call}) {
        writeFile(Workspace::root() + QStringLiteral("/jobs/") + stem + QStringLiteral("/call.wav"),
                  QByteArray(4000, 'w'));
        writeFile(Workspace::root() + QStringLiteral("/jobs/") + stem + QStringLiteral("/cut/part-1.mp4"),
                  QByteArray(1000, 'c'));
    }
    ReelLedger ledger;
    for (const char *reel : {"A_first-idea.mp4", "B_second-idea.mp4"})
        ledger.reels.insert(ReelLedger::key(reels, QString::fromUtf8(reel)),
                            ReelEntry{.review = ReviewState::rejected});
    ASSERT_FALSE(AppState::writePrivate(*ledger.encode(), AppState::shared().root + QStringLiteral("/reels.json")));
    start();
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    // The list's stills of the two calls are made (the offload keeps them).
    for (const QString &stem : {reels, call})
        ASSERT_TRUE(waitFor([&] {
            return QFileInfo::exists(AppState::shared().root + QStringLiteral("/thumbs/") + stem +
                                     QStringLiteral(".jpg"));
        })) << stem.toStdString();

    // Settings menu, "Offload all fully handled calls…", Return confirms.
    ASSERT_NO_FATAL_FAILURE(openSettingsMenu());
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("offload sheet opened for 1 calls")));
    savePng(QStringLiteral("offload-sheet-bulk-program"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("offloaded ") + reels));
    EXPECT_TRUE(trashed().contains(reels + QStringLiteral(".mp4")));
    EXPECT_TRUE(
        QFileInfo::exists(AppState::shared().root + QStringLiteral("/stills/") + reels + QStringLiteral(".jpg")));

    // Its pane, on the source tab: offloaded, with its still. The keys are
    // back on the settings button; the list is before it.
    ASSERT_TRUE(keyToList(QStringLiteral("shift+Tab")));
    keys({QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + reels));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(sourceTab.x()), QString::number(sourceTab.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    savePng(QStringLiteral("offloaded-source-tab"));

    // The call before it, by its row's menu: "Offload source…" is the third entry.
    keys({QStringLiteral("Up")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + call));
    const QRect whole(QPoint(0, 0), x11.mapped(title).constFirst().geometry.size());
    const QImage before = picture(whole);
    keys({QStringLiteral("Menu")});
    ASSERT_TRUE(waitForLargeChange(whole, before, menuPixels)); // the menu is up
    savePng(QStringLiteral("recording-menu-by-key"));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("offload sheet opened for 1 calls")));
    savePng(QStringLiteral("offload-sheet-single-program"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QStringLiteral("offloaded ") + call));
    EXPECT_TRUE(trashed().contains(call + QStringLiteral(".mp4")));
    savePng(QStringLiteral("offloaded-call-source-tab"));
}

// Ctrl+, opens the settings; on its "Brand" page a saved profile shows as
// saved, and a build that names no AI service (its config.json has no
// apiURL) says so there instead of offering an interview that can't answer.
TEST_F(MainWindowProgram, TheBrandPageOfTheSettings)
{
    finishWizard();
    writeFile(Workspace::root() + QStringLiteral("/brand.md"), "# Brand profile\n\nI help clinics look trustworthy.\n");
    writeFile(Workspace::root() + QStringLiteral("/settings.json"), R"({"interviewComplete": true})");
    start();
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([&] { return x11.mapped(QStringLiteral("Settings")).size() == 1; }));
    const xcb_window_t settings = x11.mapped(QStringLiteral("Settings")).constFirst().id;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(settings)});
    EXPECT_EQ(UserDefaults::standard(contentId).stringValue(QStringLiteral("settings.section")), std::nullopt);
    savePng(QStringLiteral("settings-opened"), settings);

    // "Brand", the second section in the list.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(settings), QStringLiteral("60"),
             QStringLiteral("151"), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] {
        return UserDefaults::standard(contentId).stringValue(QStringLiteral("settings.section")) ==
               QStringLiteral("brand");
    }));
    savePng(QStringLiteral("settings-brand-saved-profile"), settings);

    // Without a service address the page says so in place of the chat:
    // what is typed and Return send nothing, and nothing fails.
    const QString history = AppState::shared().root + QStringLiteral("/brand-interview.json");
    keys({QStringLiteral("Tab")});
    type(QStringLiteral("Make it warmer"));
    keys({QStringLiteral("Return")});
    savePng(QStringLiteral("settings-brand-no-service"), settings);
    EXPECT_FALSE(QFileInfo::exists(history));
    EXPECT_FALSE(
        readFile(AppState::shared().root + QStringLiteral("/ai-errors.log")).contains("no API URL configured"));
    EXPECT_EQ(x11.mapped(QStringLiteral("Settings")).size(), 1) << "Return doesn't close Settings";
}

// Offline, as a new user meets it: the first-run check says the internet
// could not be reached, with Retry beside the sentence in a card scrolled
// into view above the footer, the whole button, at the window's first size and at the least
// the wizard takes. The stand-in for uv answers the package install as pip
// does without a network, once the test lets it: it reads a line from the
// pipe "go", which the test writes when the window is at the size it wants.
TEST_F(MainWindowProgram, OfflineTheFirstRunCheckSaysSoWithRetryInView)
{
    const QString bin = home.path(QStringLiteral("stand-in-bin"));
    const QString go = home.path(QStringLiteral("go"));
    writeFile(bin + QStringLiteral("/uv"), QByteArray(R"SH(#!/bin/bash
if [ "$1" = venv ]; then
  mkdir -p "${@: -1}/bin"
  exit 0
fi
read -r _ < ')SH") + QFile::encodeName(go) + QByteArray(R"SH('
for total in 4 3 2 1 0; do
  echo "WARNING: Retrying (Retry(total=$total, connect=None, read=None, redirect=None, status=None)) after connection broken by 'NewConnectionError('<pip._vendor.urllib3.connection.HTTPSConnection object at 0x7f3c2a1b5d50>: Failed to establish a new connection: [Errno -3] Temporary failure in name resolution')': /simple/faster-whisper/" >&2
done
echo "ERROR: Could not find a version that satisfies the requirement faster-whisper==1.2.1 (from versions: none)" >&2
echo "ERROR: No matching distribution found for faster-whisper==1.2.1" >&2
exit 1
)SH"));
    QFile::setPermissions(bin + QStringLiteral("/uv"),
                          QFile::permissions(bin + QStringLiteral("/uv")) | QFileDevice::ExeOwner);
    ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    // Lets the install go on: opening the pipe waits for the stand-in to be
    // reading it.
    const auto letInstallFail = [&] {
        QFile pipe(go);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        pipe.write("go\n");
    };
    // The wizard resumes on its system check.
    UserDefaults::standard(contentId).setValue(
        QStringLiteral("onboarding.v1"),
        QJsonObject{{QStringLiteral("current"), QStringLiteral("systemCheck")},
                    {QStringLiteral("completed"), QJsonArray{QStringLiteral("updates")}},
                    {QStringLiteral("complete"), false}});
    start(bin);
    // Retry in the window, over the footer (Back and Continue, 79 points
    // high), whole: `whole` rows tall when given. The gold found runs from
    // its top to its label; the button shows as far down as the rows under
    // it keep the gold between the letters (a button cut by the footer
    // shows less).
    const auto shownHeight = [&](const QRect &top) {
        const QImage shot = picture(QRect(QPoint(), x11.mapped(title).constFirst().geometry.size()));
        int rows = 0;
        for (int y = top.top(); y < shot.height(); ++y, ++rows) {
            int gold = 0;
            for (int x = std::max(0, top.left() - 20); x < std::min(shot.width(), top.right() + 20); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                gold += qAbs(pixel.red() - 0xd4) < 8 && qAbs(pixel.green() - 0xaf) < 8 && qAbs(pixel.blue() - 0x5f) < 8;
            }
            if (gold < 8)
                break;
        }
        return rows;
    };
    const auto retryInView = [&](QSize size, int whole = 0) {
        const std::optional<QRect> retry = goldButton(0, 30);
        EXPECT_TRUE(retry.has_value()) << "no Retry in view at " << size.width() << "×" << size.height();
        if (!retry)
            return 0;
        const int height = shownHeight(*retry);
        EXPECT_GE(retry->top(), 0);
        EXPECT_LE(retry->right(), size.width());
        EXPECT_LT(retry->top() + height, size.height() - 79) << "under the footer";
        if (whole > 0) {
            EXPECT_EQ(height, whole) << "only part of Retry shows at " << size.width() << "×" << size.height();
        }
        return height;
    };

    const QSize first(1440, 900);
    ASSERT_EQ(x11.mapped(title).constFirst().geometry.size(), first);
    letInstallFail();
    ASSERT_TRUE(waitForLog(QStringLiteral("the system check failed:")));
    EXPECT_TRUE(log.contains(QStringLiteral("Temporary failure in name resolution")));
    const int whole = retryInView(first);
    // The compact button's height: type and padding.
    ASSERT_GT(whole, 30);
    const std::optional<QRect> retry = goldButton(0, 30);
    ASSERT_TRUE(retry);
    savePng(QStringLiteral("xvfb-first-run-offline-1440x900"));

    // Retry starts the check again; it fails at the least size the wizard takes.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(retry->center().x()), QString::number(retry->center().y()), QStringLiteral("click"),
             QStringLiteral("1")});
    const QSize least(960, 640);
    x11.resize(window, least.width(), least.height());
    ASSERT_TRUE(waitFor([&] { return x11.mapped(title).constFirst().geometry.size() == least; }));
    letInstallFail();
    ASSERT_TRUE(waitForLog(QStringLiteral("the system check failed:")));
    ASSERT_TRUE(retryInView(least, whole));
    savePng(QStringLiteral("xvfb-first-run-offline-960x640"));
}

// The window at its smallest size as a user meets it: a recording with a
// long title in several scripts, a failed transcription (the workspace's
// ffmpeg is broken) before and after a restart, and a row of reels that
// the wheel scrolls past.
TEST_F(MainWindowProgram, AtItsSmallestTheWindowKeepsEveryPaneInView)
{
    finishWizard();
    UserDefaults::standard(contentId).setValue(QStringLiteral("autoTranscribe"), true);
    const QString ran = home.path(QStringLiteral("ffmpeg-ran"));
    const QString ffmpeg = Workspace::root() + QStringLiteral("/pipeline/venv/bin/ffmpeg");
    writeFile(ffmpeg, "#!/bin/sh\ntouch '" + QFile::encodeName(ran) +
                          "'\nfor i in $(seq 1 30); do\n"
                          "  echo \"[aac @ 0x55d0c8a1e2c0] Input buffer exhausted before END element found ($i)\" >&2\n"
                          "done\nexit 1\n");
    QFile::setPermissions(ffmpeg, QFile::permissions(ffmpeg) | QFileDevice::ExeOwner);

    const QString clip = home.path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(MediaFixtures::video(clip, 640, 360, 3));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto stemOf = [](const QDateTime &utc) {
        return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    };
    const QString longTitle = stemOf(now.addSecs(-3600));
    reels = stemOf(now.addDays(-2));
    ASSERT_TRUE(QFile::copy(clip, folder() + u'/' + longTitle + QStringLiteral(".mp4")));
    sidecar(longTitle,
            {{QStringLiteral("startedAt"), now.addSecs(-3600).toString(Qt::ISODate)},
             {QStringLiteral("endedAt"), now.addSecs(-3000).toString(Qt::ISODate)},
             {QStringLiteral("imported"), true},
             {QStringLiteral("title"),
              QStringLiteral("Quarterly pricing review with the whole design team \u2014 "
                             "\u7B2C\u4E09\u5B63\u5EA6\u5B9A\u4EF7\u8BC4\u5BA1 \u2014 "
                             "\u0645\u0631\u0627\u062C\u0639\u0629 \u0627\u0644\u0623\u0633\u0639\u0627\u0631 "
                             "\u2014 \u0426\u0435\u043D\u043E\u0432\u043E\u0439 \u043E\u0431\u0437\u043E\u0440")}});
    ASSERT_TRUE(QFile::copy(clip, folder() + u'/' + reels + QStringLiteral(".mp4")));
    sidecar(reels, {{QStringLiteral("startedAt"), now.addDays(-2).toString(Qt::ISODate)},
                    {QStringLiteral("endedAt"), now.addDays(-2).addSecs(3000).toString(Qt::ISODate)}});
    const QString output = Workspace::root() + QStringLiteral("/output/") + reels;
    QDir().mkpath(output);
    for (const char *reel : {"A_first-idea.mp4", "B_second-idea.mp4", "C_third-idea.mp4", "D_fourth-idea.mp4",
                             "E_fifth-idea.mp4", "F_sixth-idea.mp4"})
        ASSERT_TRUE(QFile::copy(clip, output + u'/' + QString::fromUtf8(reel)));
    // Its transcript is there: only the long-titled one is transcribed.
    writeFile(Workspace::root() + QStringLiteral("/jobs/") + reels + QStringLiteral("/call_ts.txt"),
              "[0:01|1.0] Hello and welcome.\n");
    writeFile(Workspace::root() + QStringLiteral("/jobs/") + reels + QStringLiteral("/words_all.json"), "[]");

    // The smallest window, kept from the last session.
    UserDefaults::standard(contentId).setValue(QStringLiteral("mainWindow.geometry"),
                                               QJsonObject{{QStringLiteral("x"), 40},
                                                           {QStringLiteral("y"), 40},
                                                           {QStringLiteral("width"), 1200},
                                                           {QStringLiteral("height"), 740},
                                                           {QStringLiteral("maximized"), false}});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(ran);
        start();
        ASSERT_EQ(x11.mapped(title).constFirst().geometry.size(), QSize(1200, 740));
        ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + longTitle));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ran); }));
        ASSERT_TRUE(waitForStill()); // the failure reaches the pane over the next frames
        if (run == 1)
            savePng(QStringLiteral("xvfb-long-title"));
        // The transcript card under the player, the page scrolled by the wheel.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QStringLiteral("700"), QStringLiteral("600")});
        for (int i = 0; i < 5; ++i)
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
        ASSERT_TRUE(waitForStill());
        savePng(run == 1 ? QStringLiteral("xvfb-transcription-failed")
                         : QStringLiteral("xvfb-transcription-failed-after-restart"));
        if (run == 1) {
            keys({QStringLiteral("ctrl+q")});
            ASSERT_TRUE(program.waitForFinished(generousWaitMs));
            log.clear();
            consumed = 0;
        }
    }

    // The reels: the wheel over their row scrolls the page, Shift+wheel the row.
    ASSERT_TRUE(keyToList());
    keys({QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + reels));
    ASSERT_TRUE(waitForStill()); // the pane is made over the next frames
    const QRect frame = x11.mapped(title).constFirst().geometry;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QStringLiteral("700"),
             QStringLiteral("470")});
    for (int i = 0; i < 3; ++i)
        xdotool({QStringLiteral("click"), QStringLiteral("5")});
    savePng(QStringLiteral("xvfb-reel-row-page-scrolled"));
    xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
    for (int i = 0; i < 3; ++i)
        xdotool({QStringLiteral("click"), QStringLiteral("5")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    savePng(QStringLiteral("xvfb-reel-row-scrolled"));
    EXPECT_EQ(frame.size(), QSize(1200, 740));
}

// The session's first input a click, on "Discover content" of the one
// call: once the pane has answered (on its "Content" tab) and the pointer
// has moved away, no keyboard ring shows on the button.
TEST_F(MainWindowProgram, TheSessionsFirstClickLeavesNoRing)
{
    finishWizard();
    const QDateTime started = QDateTime::currentDateTimeUtc().addDays(-1);
    call = started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    ASSERT_TRUE(MediaFixtures::video(folder() + u'/' + call + QStringLiteral(".mp4"), 640, 360, 3));
    sidecar(call, {{QStringLiteral("startedAt"), started.toString(Qt::ISODate)},
                   {QStringLiteral("endedAt"), started.addSecs(3).toString(Qt::ISODate)}});
    start();
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + call));
    // The header's compact one.
    const std::optional<QRect> discover = goldButton(0, 30);
    ASSERT_TRUE(discover);
    const QRect whole(QPoint(), x11.mapped(title).constFirst().geometry.size());
    const QImage before = picture(whole);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(discover->center().x()), QString::number(discover->center().y()), QStringLiteral("click"),
             QStringLiteral("1")});
    // Under the pointer the button is lit in the ring's colour.
    ASSERT_TRUE(waitForLargeChange(whole, before, 20000));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QStringLiteral("130"),
             QString::number(whole.height() / 2)});
    ASSERT_TRUE(waitForStill());
    EXPECT_LT(ringPoints(ringBand(*discover)), 40) << "ringed";
    savePng(QStringLiteral("first-click-no-ring"));
}

// Damaged recordings in the folder, in their own CTest entry
// ("DamagedRecordingsOnXvfb").
using DamagedRecordingsProgram = MainWindowProgram;

TEST_F(DamagedRecordingsProgram, AreToldAsSuchAndANameThatIsNotUtf8IsListedLikeAnyOther)
{
    finishWizard();
    const QString clip = home.path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(MediaFixtures::video(clip, 640, 360, 3));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString cut = now.addDays(-1).toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    const QString empty = now.addDays(-2).toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    // A call whose file was cut at 40 %, before its index: the newest, so selected first.
    writeFile(folder() + u'/' + cut + QStringLiteral(".mp4"), readFile(clip).left(readFile(clip).size() * 2 / 5));
    sidecar(cut, {{QStringLiteral("startedAt"), now.addDays(-1).toString(Qt::ISODate)},
                  {QStringLiteral("endedAt"), now.addDays(-1).addSecs(600).toString(Qt::ISODate)}});
    writeFile(folder() + u'/' + empty + QStringLiteral(".mp4"), {});
    QByteArray noise(1 << 20, Qt::Uninitialized);
    QRandomGenerator(69).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    writeFile(folder() + QStringLiteral("/random bytes.mp4"), noise);
    const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
    for (const QString &name :
         {cut + QStringLiteral(".mp4"), empty + QStringLiteral(".mp4"), QStringLiteral("random bytes.mp4")}) {
        QFile file(folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && file.setFileTime(minuteAgo, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::copy(clip, folder() + QStringLiteral("/latin1")));
    const QByteArray latin1 = QFile::encodeName(folder()) + "/caf\xe9 \xff.mp4";
    ASSERT_EQ(::rename(QFile::encodeName(folder() + QStringLiteral("/latin1")).constData(), latin1.constData()), 0);
    // Qt can't name it to remove it with the temporary home.
    const auto removeLatin1 = qScopeGuard([&] { std::remove(latin1.constData()); });

    start();
    ASSERT_TRUE(waitForLogLines({QStringLiteral("can't read ") + folder() + u'/' + cut + QStringLiteral(".mp4"),
                                 QStringLiteral("can't read ") + folder() + u'/' + empty + QStringLiteral(".mp4"),
                                 QStringLiteral("can't read ") + folder() + QStringLiteral("/random bytes.mp4"),
                                 QStringLiteral("selected ") + cut}));
    // The other name's still is made from its own bytes.
    const QString latin1Still = AppState::shared().root + QStringLiteral("/thumbs/") +
                                PictureKey::of(KVSupport::LocalPath::fromNative("caf\xe9 \xff")) +
                                QStringLiteral(".jpg");
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(latin1Still); }));
    EXPECT_FALSE(log.contains(QStringLiteral("can't read ") + folder() + QStringLiteral("/caf")));
    // The log comes before the rows show it: the picture waits for the
    // three red "Can't be read" pills in the list (bands of red words).
    const auto redBands = [](const QImage &rail) {
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < rail.height(); ++y) {
            bool red = false;
            for (int x = 0; x < rail.width() && !red; ++x) {
                const QColor c = rail.pixelColor(x, y);
                red =
                    std::abs(c.red() - 0xe5) < 40 && std::abs(c.green() - 0x48) < 40 && std::abs(c.blue() - 0x4d) < 40;
            }
            bands += red && !inBand;
            inBand = red;
        }
        return bands;
    };
    EXPECT_TRUE(waitForPicture(QRect(0, 150, 250, 300), [&](const QImage &rail) { return redBands(rail) == 3; }));
    savePng(QStringLiteral("damaged-recordings-list"));

    // Its source tab says why; "Discover content" says so too, at once.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(sourceTab.x()), QString::number(sourceTab.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    savePng(QStringLiteral("damaged-recording-source-tab"));
    keys({QStringLiteral("ctrl+f")});
    const QString chat = AppState::shared().root + QStringLiteral("/chats/") + cut + QStringLiteral(".json");
    EXPECT_TRUE(waitFor([&] { return readFile(chat).contains("holds no audio or video that can be read"); }))
        << readFile(chat).toStdString();
    savePng(QStringLiteral("damaged-recording-discover"));
}

} // namespace
