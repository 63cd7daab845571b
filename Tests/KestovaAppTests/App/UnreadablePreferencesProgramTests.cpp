// A set-up user whose preferences can't be read, in the real `kestova` on an
// X server: run by the "UnreadablePreferencesOnXvfb" test; skipped
// elsewhere.

#include "App/MainWindowProgram.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

using UnreadablePreferencesProgram = MainWindowProgram;

// Whether `top` shows the banner's red warning sign.
bool showsRedSign(const QImage &top)
{
    int red = 0;
    for (int y = 0; y < top.height(); ++y)
        for (int x = 0; x < top.width(); ++x) {
            const QColor p = top.pixelColor(x, y);
            red += qAbs(p.red() - 0xe5) < 30 && qAbs(p.green() - 0x48) < 30 && qAbs(p.blue() - 0x4d) < 30;
        }
    return red >= 20;
}

// The main window with the default settings, not the wizard (whose answers
// couldn't be kept), the file named at the top with what to do, and the
// file as it was, after the program too. Before, the window opened on the
// wizard's first step at every start. The tests run as root, whom no mode
// stops: the file is one no one can open (a link to itself), or random bytes.
TEST_F(UnreadablePreferencesProgram, TheWindowSaysSoAndGoesOnWithTheDefaults)
{
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator(80).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
        QString why;
    } cases[] = {
        {"link", [](const QString &path) { ASSERT_TRUE(QFile::link(path, path)); },
         QString::fromLocal8Bit(std::strerror(ELOOP))},
        {"random-bytes", [&](const QString &path) { writeFile(path, noise); },
         QStringLiteral("its bytes are not text")},
    };
    const QString preferences = UserDefaults::standard(contentId).filePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        finishWizard();
        ASSERT_TRUE(QFile::remove(preferences));
        c.make(preferences);
        const QByteArray before = readFile(preferences);
        log.clear();
        consumed = 0;
        start();
        consumed = 0; // said while the window was made
        ASSERT_TRUE(waitForLog(preferences + QStringLiteral(" can't be read (") + c.why + u')'));
        ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
        // The banner's red warning sign, at the top of the column right of
        // the recordings rail.
        const QSize size = x11.mapped(title).constFirst().geometry.size();
        EXPECT_TRUE(waitForPicture(QRect(270, 0, size.width() - 270, 120), showsRedSign));
        savePng(QStringLiteral("unreadable-preferences-") + QString::fromUtf8(c.name));
        EXPECT_EQ(readFile(preferences), before);
        // The rail's settings menu: both automatic steps off.
        ASSERT_NO_FATAL_FAILURE(openSettingsMenu());
        savePng(QStringLiteral("unreadable-preferences-menu-") + QString::fromUtf8(c.name));
        keys({QStringLiteral("Escape")});

        keys({QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(generousWaitMs));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(readFile(preferences), before);
        EXPECT_EQ(QFileInfo(preferences).isSymLink(), c.name == std::string("link"));
    }
}

// The file mended while the window is up (its bytes text again): the
// banner goes, and a change is saved. Before, the banner stayed for the
// session, still saying that no change could be kept.
TEST_F(UnreadablePreferencesProgram, TheBannerGoesOnceTheFileReadsAgain)
{
    finishWizard();
    const QString preferences = UserDefaults::standard(contentId).filePath();
    const QByteArray readable = readFile(preferences);
    writeFile(preferences, QByteArray("[General]\n\xff\xfe\n"));
    start();
    consumed = 0; // said while the window was made
    ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
    const QSize size = x11.mapped(title).constFirst().geometry.size();
    const QRect top(270, 0, size.width() - 270, 120);
    ASSERT_TRUE(waitForPicture(top, showsRedSign));

    writeFile(preferences, readable);
    // The banner looks again every few seconds.
    EXPECT_TRUE(waitForPicture(top, [](const QImage &shown) { return !showsRedSign(shown); }));
    savePng(QStringLiteral("unreadable-preferences-mended"));
    // The window's place, saved as the program quits.
    ASSERT_FALSE(readable.contains("mainWindow.geometry"));
    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(UserDefaults(preferences).value(QStringLiteral("mainWindow.geometry")).isObject());
}

} // namespace
