#include "Model/Settings.h"
#include "UserDefaults.h"

#include "QtPrinters.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace {

using Family = QSet<QString>;

class SettingsTest : public ::testing::Test
{
protected:
    QString path() const { return home.path(QStringLiteral("config/defaults.ini")); }
    // What another process would read from the file.
    UserDefaults reread() const { return UserDefaults(path()); }

    TempHome home;
};

TEST_F(SettingsTest, TypedStoreKeepsFlagsNumbersTextsAndListsApart)
{
    {
        UserDefaults defaults(path());
        defaults.setValue(QStringLiteral("flag"), true);
        defaults.setValue(QStringLiteral("flagText"), QStringLiteral("true"));
        defaults.setValue(QStringLiteral("number"), 42);
        defaults.setValue(QStringLiteral("oneItem"), QJsonArray{QStringLiteral("other")});
        defaults.setValue(QStringLiteral("text"), QStringLiteral("other"));
        defaults.setValue(QStringLiteral("awkward"), QStringLiteral("a, \"b\" = [c]; \\ d"));
    }
    const UserDefaults defaults = reread();
    EXPECT_EQ(defaults.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("flagText")), std::nullopt);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flagText")), QStringLiteral("true"));
    EXPECT_EQ(defaults.value(QStringLiteral("number")), QJsonValue(42));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("number")), std::nullopt);
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("oneItem")), QStringList{QStringLiteral("other")});
    EXPECT_EQ(defaults.stringValue(QStringLiteral("oneItem")), std::nullopt);
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("awkward")), QStringLiteral("a, \"b\" = [c]; \\ d"));
    EXPECT_TRUE(defaults.value(QStringLiteral("missing")).isUndefined());
}

TEST_F(SettingsTest, HandEditedValuesThatAreNotJsonAreUnusable)
{
    {
        QSettings raw(path(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("askBeforeRecording"), QStringLiteral("yes please"));
        raw.setValue(QStringLiteral("disabledCallFamilies"),
                     QStringList{QStringLiteral("zoom"), QStringLiteral("teams")});
    }
    Settings settings(reread());
    EXPECT_FALSE(settings.askBeforeRecording());
    EXPECT_EQ(settings.disabledCallFamilies(), Family{QStringLiteral("other")});
}

TEST_F(SettingsTest, FreshUserGetsTheDefaults)
{
    Settings settings(reread());
    EXPECT_EQ(settings.preferredVideoDeviceID(), std::nullopt);
    EXPECT_EQ(settings.preferredAudioDeviceID(), std::nullopt);
    EXPECT_FALSE(settings.hasShownFirstRunWindow());
    EXPECT_FALSE(settings.askBeforeRecording());
    EXPECT_EQ(settings.disabledCallFamilies(), Family{QStringLiteral("other")});
    EXPECT_FALSE(QFile::exists(path())) << "nothing is written at construction";
}

TEST_F(SettingsTest, StoredFamiliesOnlyFallBackWhenUnusable)
{
    struct Case
    {
        const char *name;
        QJsonValue stored;
        Family expected;
    };
    const QList<Case> cases{
        {"emptyListRecordsEverything", QJsonArray{}, Family{}},
        {"duplicatesFold", QJsonArray{QStringLiteral("zoom"), QStringLiteral("zoom")}, Family{QStringLiteral("zoom")}},
        {"numberAmongTexts", QJsonArray{QStringLiteral("zoom"), 3}, Family{QStringLiteral("other")}},
        {"textNotList", QStringLiteral("zoom"), Family{QStringLiteral("other")}},
    };
    for (const Case &c : cases) {
        UserDefaults(path()).setValue(QStringLiteral("disabledCallFamilies"), c.stored);
        EXPECT_EQ(Settings(reread()).disabledCallFamilies(), c.expected) << c.name;
    }
}

TEST_F(SettingsTest, AssignmentsAreWrittenAtOnceInTheirStoredForm)
{
    Settings settings(reread());
    int published = 0;
    QObject::connect(&settings, &Settings::disabledCallFamiliesChanged, [&] { ++published; });

    settings.setDisabledCallFamilies({QStringLiteral("zoom"), QStringLiteral("other"), QStringLiteral("facetime")});
    settings.setAskBeforeRecording(true);
    settings.setHasShownFirstRunWindow(true);
    settings.setPreferredVideoDeviceID(QStringLiteral("/dev/v4l/by-id/usb-cam"));
    settings.setPreferredAudioDeviceID(QStringLiteral("alsa_input.usb"));
    settings.setPreferredAudioDeviceID(std::nullopt);
    settings.setDisabledCallFamilies(settings.disabledCallFamilies()); // unchanged still writes and publishes

    const UserDefaults stored = reread();
    EXPECT_EQ(stored.stringListValue(QStringLiteral("disabledCallFamilies")),
              (QStringList{QStringLiteral("facetime"), QStringLiteral("other"), QStringLiteral("zoom")}));
    EXPECT_EQ(stored.boolValue(QStringLiteral("askBeforeRecording")), true);
    EXPECT_EQ(stored.boolValue(QStringLiteral("hasShownFirstRunWindow")), true);
    EXPECT_EQ(stored.stringValue(QStringLiteral("preferredVideoDeviceID")), QStringLiteral("/dev/v4l/by-id/usb-cam"));
    EXPECT_TRUE(stored.value(QStringLiteral("preferredAudioDeviceID")).isUndefined()) << "cleared, not empty text";
    EXPECT_EQ(published, 2);

    Settings again(reread());
    EXPECT_EQ(again.preferredVideoDeviceID(), QStringLiteral("/dev/v4l/by-id/usb-cam"));
    EXPECT_EQ(again.preferredAudioDeviceID(), std::nullopt);
    EXPECT_TRUE(again.askBeforeRecording());
    EXPECT_EQ(again.disabledCallFamilies(), settings.disabledCallFamilies());
}

// A preferences folder that can't be written (here a disk mounted read-only):
// a choice holds for the session, what is said tells it isn't saved, and it
// is saved with the next change once the folder can be written, never lost
// nor written behind a control that went back.
TEST_F(SettingsTest, AChoiceOverAFolderThatCantBeWrittenHoldsAndIsSavedOnceItCan)
{
    const QString folder = QFileInfo(path()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const SmallFileSystem disk(folder, 1 << 20);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    const QByteArray mountPoint = QFile::encodeName(folder);
    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    Settings settings(reread());
    settings.setAskBeforeRecording(true);
    EXPECT_TRUE(settings.askBeforeRecording());
    ASSERT_TRUE(settings.saveProblem());
    EXPECT_TRUE(settings.saveProblem()->startsWith(QStringLiteral("Couldn't save the setting: ")))
        << settings.saveProblem()->toStdString();
    EXPECT_FALSE(QFileInfo::exists(path()));

    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT, nullptr), 0);
    settings.setPreferredVideoDeviceID(QStringLiteral("/dev/v4l/by-id/usb-cam"));
    EXPECT_EQ(settings.saveProblem(), std::nullopt);
    const UserDefaults stored = reread();
    EXPECT_EQ(stored.boolValue(QStringLiteral("askBeforeRecording")), true);
    EXPECT_EQ(stored.stringValue(QStringLiteral("preferredVideoDeviceID")), QStringLiteral("/dev/v4l/by-id/usb-cam"));
}

TEST_F(SettingsTest, StandardStoreLivesUnderTheRecordersIdInTheConfigFolder)
{
    EXPECT_EQ(UserDefaults::standard(QStringLiteral("com.veltrano.kestovarecorder")).filePath(),
              home.configHome() + QStringLiteral("/com.veltrano.kestovarecorder/defaults.ini"));
}

} // namespace
