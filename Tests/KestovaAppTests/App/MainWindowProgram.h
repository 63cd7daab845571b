#pragma once

// The real `kestova` with its main window on an X server (Xvfb), driven
// with the keyboard as a user would (xdotool): a fixture for the program's
// window tests, which skip without an X server.

#include "App/FinishedWizard.h"
#include "App/OfflineProgram.h"
#include "App/X11Windows.h"
#include "Library/MediaFixtures.h"
#include "PathWithout.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "RecorderAgent/StandInRecorder.h"
#include "ReelLedger.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "StillImage.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "UserDefaults.h"
#include "WaitFor.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

class MainWindowProgram : public ::testing::Test
{
protected:
    static constexpr int generousWaitMs = 30000;
    // The detail pane's "Source call" tab in a window of the default size.
    static inline const QPoint sourceTab{330, 120};
    // The "…" at the end of the detail pane's header there.
    static inline const QPoint moreActions{1398, 69};
    static inline const QString title = QStringLiteral("Kestova Content System");
    static inline const QString contentId = QStringLiteral("com.veltrano.kestovacontent");

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11.connected())
            GTEST_SKIP() << "needs an X server";
        ASSERT_FALSE(bus.address().isEmpty());
    }
    // The wizard is done; nothing runs on its own while the keys are tested.
    void finishWizard()
    {
        ::finishWizard(contentId);
        QDir().mkpath(folder());
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(generousWaitMs);
        }
    }

    QString folder() const { return home.videos() + QStringLiteral("/Kestova"); }

    // A PATH that finds every program this one's PATH finds but `missing`.
    QString pathWithout(const QString &missing)
    {
        return ::pathWithout(missing, home.path(QStringLiteral("path-without-") + missing));
    }

    // A folder for the front of PATH whose `uv` makes the workspace's
    // environment with a python that answers the first-run check's
    // questions (ffmpeg is the system's): the check passes offline.
    QString standInUv()
    {
        const QString bin = home.path(QStringLiteral("stand-in-bin"));
        const QString python = home.path(QStringLiteral("stand-in-python"));
        writeFile(bin + QStringLiteral("/uv"), QByteArray(R"SH(#!/bin/bash
if [ "$1" = venv ]; then
  venv="${@: -1}"
  mkdir -p "$venv/bin"
  cp ')SH") + QFile::encodeName(python) + QByteArray(R"SH(' "$venv/bin/python"
fi
exit 0
)SH"));
        writeFile(python, R"SH(#!/bin/bash
case "$2" in
  *imageio_ffmpeg*) printf '/usr/bin/ffmpeg\n' ;;
esac
exit 0
)SH");
        for (const QString &script : {bin + QStringLiteral("/uv"), python})
            QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return bin;
    }

    void sidecar(const QString &stem, const QJsonObject &fields)
    {
        writeFile(folder() + u'/' + stem + QStringLiteral(".json"),
                  QJsonDocument(fields).toJson(QJsonDocument::Compact));
    }

    // A recorder on the program's bus, as the program asks it what it
    // writes; none until one is asked for.
    StandInRecorder &standInRecorder()
    {
        if (!recorder)
            recorder = std::make_unique<StandInRecorder>(bus.address());
        EXPECT_TRUE(recorder->registered());
        return *recorder;
    }

    // Four recordings: a call with its room code, one still being recorded
    // (the recorder says it writes it), one with two reels and an imported
    // audio file.
    void addRecordings()
    {
        const QString clip = home.path(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(MediaFixtures::video(clip, 640, 360, 3));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto stemOf = [](const QDateTime &utc) {
            return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
        };
        call = stemOf(now.addDays(-3));
        live = stemOf(now.addSecs(-120));
        reels = stemOf(now.addDays(-5));
        imported = stemOf(now.addDays(-8));
        ASSERT_TRUE(QFile::copy(clip, folder() + u'/' + call + QStringLiteral(".mp4")));
        sidecar(call, {{QStringLiteral("roomCode"), QStringLiteral("qpx-drum-tok")},
                       {QStringLiteral("startedAt"), now.addDays(-3).toString(Qt::ISODate)},
                       {QStringLiteral("endedAt"), now.addDays(-3).addSecs(1500).toString(Qt::ISODate)},
                       {QStringLiteral("callName"), QStringLiteral("Weekly sync")}});
        ASSERT_TRUE(QFile::copy(clip, folder() + u'/' + live + QStringLiteral(".mov")));
        sidecar(live, {{QStringLiteral("startedAt"), now.addSecs(-120).toString(Qt::ISODate)},
                       {QStringLiteral("endedAt"), QJsonValue::Null}});
        // The recorder goes on writing the call under way, a fragment every
        // few seconds, for as long as the test runs.
        QObject::connect(&capture, &QTimer::timeout, [this] {
            QFile mov(folder() + u'/' + live + QStringLiteral(".mov"));
            if (mov.open(QIODevice::ReadOnly)) // never made again once it is gone
                mov.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        });
        capture.start(5000);
        standInRecorder().setWriting({live});
        ASSERT_TRUE(QFile::copy(clip, folder() + u'/' + reels + QStringLiteral(".mp4")));
        sidecar(reels, {{QStringLiteral("startedAt"), now.addDays(-5).toString(Qt::ISODate)},
                        {QStringLiteral("endedAt"), now.addDays(-5).addSecs(3000).toString(Qt::ISODate)}});
        for (const char *reel : {"A_first-idea.mp4", "B_second-idea.mp4"}) {
            QDir().mkpath(Workspace::root() + QStringLiteral("/output/") + reels);
            ASSERT_TRUE(QFile::copy(clip, Workspace::root() + QStringLiteral("/output/") + reels + u'/' +
                                              QString::fromUtf8(reel)));
        }
        QDir().mkpath(Workspace::root() + QStringLiteral("/jobs/") + reels);
        ASSERT_TRUE(MediaFixtures::audio(folder() + u'/' + imported + QStringLiteral(".m4a"), 4));
        sidecar(imported, {{QStringLiteral("startedAt"), now.addDays(-8).toString(Qt::ISODate)},
                           {QStringLiteral("endedAt"), now.addDays(-8).addSecs(4).toString(Qt::ISODate)},
                           {QStringLiteral("imported"), true},
                           {QStringLiteral("title"), QStringLiteral("Podcast <guest> & me")},
                           {QStringLiteral("audioOnly"), true}});
    }

    // Starts the program (`executable`, by default the build's in a folder
    // that keeps it off the update host, see OfflineProgram.h; through
    // `launcher` when one is given: its program and the arguments that run
    // the executable) and waits for its main window.
    void start(const QString &pathFirst = {}, const QHash<QString, QString> &extra = {}, QString executable = {},
               const std::function<QPair<QString, QStringList>(const QString &)> &launcher = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        if (!pathFirst.isEmpty())
            environment.insert(QStringLiteral("PATH"), pathFirst + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("kestova.shell.info=true\nkestova.selection.info=true\n"
                                          "kestova.recordings.info=true\n"
                                          "kestova.sidebar.info=true\nkestova.mainwindow.info=true\n"
                                          "kestova.import.info=true\nkestova.offload.info=true\n"
                                          "kestova.referrals*.info=true\nkestova.settingssync.info=true\n"
                                          "kestova.previews.info=true\nkestova.update.info=true\n"
                                          "kestova.systemcheck.info=true"));
        program.setProcessEnvironment(environment);
        if (executable.isEmpty())
            executable = offlineProgram(home.path(QStringLiteral("program")));
        ASSERT_FALSE(executable.isEmpty());
        if (launcher) {
            const QPair<QString, QStringList> command = launcher(executable);
            program.start(command.first, command.second);
        } else {
            program.start(executable, {});
        }
        ASSERT_TRUE(program.waitForStarted(generousWaitMs));
        ASSERT_TRUE(waitFor([&] { return x11.mapped(title).size() == 1; }));
        window = x11.mapped(title).constFirst().id;
        ASSERT_TRUE(waitForLog(QStringLiteral("main window shown")));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    }

    // Waits until the log has a line `text` after the part already consumed;
    // the part up to it is consumed.
    bool waitForLog(const QString &text, int timeoutMs = generousWaitMs)
    {
        const bool found = logShows(text, timeoutMs);
        if (!found)
            ADD_FAILURE() << "no \"" << text.toStdString() << "\" in:\n" << log.mid(consumed).toStdString();
        return found;
    }
    // Waits until the log has every line of `texts`, in any order: for
    // lines that come from work running side by side.
    bool waitForLogLines(const QStringList &texts, int timeoutMs = generousWaitMs)
    {
        const qsizetype from = consumed;
        qsizetype furthest = from;
        for (const QString &text : texts) {
            consumed = from;
            if (!waitForLog(text, timeoutMs))
                return false;
            furthest = std::max(furthest, consumed);
        }
        consumed = furthest;
        return true;
    }
    // The same without a failure when the line doesn't come, for a step
    // that is tried again.
    bool logShows(const QString &text, int timeoutMs)
    {
        const bool found = waitFor(
            [&] {
                log += QString::fromUtf8(program.readAllStandardError());
                return log.indexOf(text, consumed) >= 0;
            },
            timeoutMs);
        if (found)
            consumed = log.indexOf(text, consumed) + text.size();
        return found;
    }

    void xdotool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(generousWaitMs));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    void keys(const QStringList &names)
    {
        // A pause between keys: each one's effect is logged before the next.
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} + names);
    }
    void type(const QString &text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    }

    // The wizard's record as the program stored it.
    static QJsonObject onboardingRecord()
    {
        return UserDefaults::standard(contentId).value(QStringLiteral("onboarding.v1")).toObject();
    }
    // Presses Return (Continue) until the wizard is on `step`, from when
    // the page is ready (`readyContinue`), as a user waits for it; with
    // `focusFirst`, gives the wizard the keyboard before each press, as a
    // click on it would.
    bool returnUntil(const QString &step, bool focusFirst = false)
    {
        if (!readyContinue())
            return false;
        return waitFor([&] {
            if (onboardingRecord().value(QStringLiteral("current")).toString() == step)
                return true;
            if (focusFirst)
                xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
            keys({QStringLiteral("Return")});
            QTest::qWait(200);
            return false;
        });
    }
    // The wizard's Continue at the foot of the window, once it is gold (the
    // page is ready: until then Return presses the focused button, such as
    // the recorder step's "Repair recorder", rather than continuing);
    // nothing when it doesn't turn gold.
    std::optional<QRect> readyContinue() { return goldButton(x11.mapped(title).constFirst().geometry.height() - 100); }

    // The first gold-filled button right of the recordings rail (gold runs
    // far longer than a letter's stroke, in consecutive rows) at or below
    // `fromY`, once one shows; nothing when none does. A compact button's
    // runs above its label are shorter: `minimumRun` 30 finds it.
    std::optional<QRect> goldButton(int fromY = 0, int minimumRun = 60)
    {
        QRect found;
        QRect before;
        // A pane still being made moves its buttons: the same place in two
        // looks 150 ms apart counts.
        const bool seen = waitFor([&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
            found = QRect();
            for (int y = fromY; y < shot.height(); ++y) {
                QRect row;
                int run = 0;
                for (int x = 270; x < shot.width() && row.isNull(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    const bool gold =
                        qAbs(pixel.red() - 0xd4) < 8 && qAbs(pixel.green() - 0xaf) < 8 && qAbs(pixel.blue() - 0x5f) < 8;
                    run = gold ? run + 1 : 0;
                    if (run == minimumRun)
                        row = QRect(x - minimumRun + 1, y, minimumRun, 1);
                }
                if (!row.isNull() && (found.isNull() || found.bottom() == y - 1))
                    found |= row;
                else if (!found.isNull())
                    break;
            }
            const bool still = found.height() > 10 && found == before;
            before = found;
            if (found.height() > 10 && !still)
                QTest::qWait(150);
            return still;
        });
        return seen ? std::optional(found) : std::nullopt;
    }
    // Clicks the middle of that button; false when none shows.
    bool clickGoldButton(int fromY = 0)
    {
        const std::optional<QRect> found = goldButton(fromY);
        if (!found)
            return false;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QString::number(found->center().x()), QString::number(found->center().y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        return true;
    }

    // How many points of `area` (window points) show the design system's
    // focus ring: its colour (gold2), which nothing else of the rail uses.
    int ringPoints(const QRect &area) const
    {
        const QImage shot = picture(area);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += (shot.pixel(x, y) & 0xffffff) == 0xe8c97f;
        return count;
    }
    // The band where a ring around `control` is drawn.
    static QRect ringBand(const QRect &control) { return control.adjusted(-6, -6, 6, 6); }
    // Presses `key` (Tab, shift+Tab) until the focus ring shows in `area`,
    // as a user watches it move; false when it never does.
    bool keyUntilRingIn(const QRect &area, const QString &key = QStringLiteral("Tab"), int most = 80)
    {
        const auto there = [&] { return ringPoints(area) >= 40; };
        const QRect whole(QPoint(), x11.mapped(title).constFirst().geometry.size());
        for (int i = 0; i < most && !there(); ++i) {
            const QImage before = picture(whole);
            keys({key});
            // The ring moved somewhere (or a moment passed for a stop that
            // draws nothing new).
            waitFor([&] { return there() || picture(whole) != before; }, 2000);
        }
        const bool reached = there();
        if (!reached)
            ADD_FAILURE() << "no focus ring at " << area.x() << "," << area.y() << " " << area.width() << "×"
                          << area.height();
        return reached;
    }
    // The rail's gear, its settings menu: Tab to it, Return opens the menu.
    void openSettingsMenu()
    {
        const QSize size = x11.mapped(title).constFirst().geometry.size();
        ASSERT_TRUE(keyUntilRingIn(ringBand(QRect(219, size.height() - 36, 24, 24))));
        keys({QStringLiteral("Return")});
    }
    // The rail's list of recordings (its current row ringed), from the
    // focus wherever it is, by `key`.
    bool keyToList(const QString &key = QStringLiteral("Tab"))
    {
        const QSize size = x11.mapped(title).constFirst().geometry.size();
        return keyUntilRingIn(QRect(4, 150, 252, size.height() - 300), key);
    }

    // What X shows of `area` (in the main window's points, or `of`'s) now.
    QImage picture(const QRect &area, xcb_window_t of = 0) const
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(of ? of : window, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }
    // Waits until `area` (of the main window, or of `of`) shows what
    // `wanted` looks for and has stopped changing (the same for `stillMs`):
    // the frames a change brings are drawn, so a click lands on what they
    // show.
    bool waitForPicture(const QRect &area, const std::function<bool(const QImage &)> &wanted, int stillMs = 150,
                        xcb_window_t of = 0)
    {
        const bool shown = waitForStillImage([&] { return picture(area, of); }, stillMs, 30000, wanted).second;
        if (!shown)
            ADD_FAILURE() << "no such picture at " << area.x() << "," << area.y() << " " << area.width() << "×"
                          << area.height();
        return shown;
    }
    // Waits until `area` looks other than `before`.
    bool waitForChange(const QRect &area, const QImage &before)
    {
        return waitForPicture(area, [&](const QImage &now) { return now != before; });
    }
    // Waits until at least `pixels` of `area` differ from `before`, with no
    // wait for stillness: a change as large as a menu over a window that is
    // never still (a live row's pill pulses).
    bool waitForLargeChange(const QRect &area, const QImage &before, int pixels)
    {
        const bool changed = waitFor([&] {
            const QImage now = picture(area);
            int differing = 0;
            for (int y = 0; y < now.height() && differing < pixels; ++y)
                for (int x = 0; x < now.width(); ++x)
                    differing += now.pixel(x, y) != before.pixel(x, y);
            return differing >= pixels;
        });
        if (!changed)
            ADD_FAILURE() << "no change of " << pixels << " pixels";
        return changed;
    }
    // Waits until the whole of the program's window titled `named` has
    // stopped changing.
    bool waitForStill(const QString &named = title, int stillMs = 150)
    {
        const QList<X11Windows::Window> shown = x11.mapped(named);
        if (shown.isEmpty()) {
            ADD_FAILURE() << "no window " << named.toStdString();
            return false;
        }
        return waitForPicture(
            QRect(QPoint(), shown.constFirst().geometry.size()), [](const QImage &) { return true; }, stillMs,
            shown.constFirst().id);
    }
    // Waits until `area` is drawn: more than one colour.
    bool waitForDrawn(const QRect &area)
    {
        return waitForPicture(area, [](const QImage &now) {
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    if (now.pixel(x, y) != now.pixel(0, 0))
                        return true;
            return false;
        });
    }
    // Clicks the screen point `at` and waits until `area` (screen points)
    // shows the click's effect.
    bool clickUntilChanged(QPoint at, const QRect &area)
    {
        const QRect inWindow = area.translated(-x11.mapped(title).constFirst().geometry.topLeft());
        const QImage before = picture(inWindow);
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        return waitForChange(inWindow, before);
    }

    // The main window, or `other` of the program's windows, once still
    // (`saveStillPng`).
    QString savePng(const QString &name, xcb_window_t other = 0)
    {
        const xcb_window_t shown = other ? other : window;
        const QString path =
            saveStillPng([&] { return QGuiApplication::primaryScreen()->grabWindow(shown).toImage(); }, name);
        std::cout << "window picture: " << path.toStdString() << '\n';
        return path;
    }

    QStringList trashed() const
    {
        QStringList names;
        QDirIterator it(home.dataHome() + QStringLiteral("/Trash/files"), QDir::AllEntries | QDir::NoDotAndDotDot);
        while (it.hasNext())
            names.append(QFileInfo(it.next()).fileName());
        names.sort();
        return names;
    }

    TempHome home;
    PrivateSessionBus bus;
    X11Windows x11;
    QProcess program;
    xcb_window_t window = 0;
    QString log;
    qsizetype consumed = 0;
    QString call, live, reels, imported;
    QTimer capture;
    std::unique_ptr<StandInRecorder> recorder;
};
