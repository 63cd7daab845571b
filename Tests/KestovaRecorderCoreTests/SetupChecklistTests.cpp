#include "SetupChecklist.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SetupChecklist, EverythingGrantedHasNoFixes)
{
    const QList<SetupItem> items = SetupChecklist::items(
        {.camera = DeviceAccess::granted, .microphone = DeviceAccess::granted, .windowTitlesAllowed = true});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0), (SetupItem{.id = u"camera"_s, .title = u"Camera access"_s, .fix = std::nullopt}));
    EXPECT_EQ(items.at(1), (SetupItem{.id = u"microphone"_s, .title = u"Microphone access"_s, .fix = std::nullopt}));
    EXPECT_EQ(items.at(2), (SetupItem{.id = u"windowTitles"_s,
                                      .title = u"Window titles (optional: spot browser calls faster)"_s,
                                      .fix = std::nullopt}));
}

// A device that is not there is no missing permission: the row says so and
// asks nothing; a refused device and a sound server that is not running
// each have their own fix.
TEST(SetupChecklist, AbsentDeniedAndServerlessDevicesAreToldApart)
{
    struct Case
    {
        DeviceAccess access;
        bool hasFix;
        bool neutral;
        QString cameraText;     // the fix when there is one, else the title
        QString microphoneText; // likewise
    };
    const Case cases[] = {
        {DeviceAccess::notFound, false, true, u"No camera was found: recordings have sound only."_s,
         u"No microphone was found: recordings have no sound."_s},
        {DeviceAccess::denied, true, false,
         u"Let your user open the camera: join the \"video\" group (then log out and in again) and close any other "
         u"app that is using the camera."_s,
         u"The sound server refuses to let Kestova Recorder record: allow it to use the microphone and check that "
         u"the input is not muted in Settings > Sound > Input."_s},
        {DeviceAccess::unknown, false, true, u"Camera access (checking\u2026)"_s,
         u"Microphone access (waiting for the sound server\u2026)"_s},
    };
    for (const Case &c : cases) {
        const QList<SetupItem> items =
            SetupChecklist::items({.camera = c.access, .microphone = c.access, .windowTitlesAllowed = true});
        for (const auto &[item, text] :
             {std::pair(items.at(0), c.cameraText), std::pair(items.at(1), c.microphoneText)}) {
            SCOPED_TRACE(item.id.toStdString() + " " + std::to_string(int(c.access)));
            EXPECT_EQ(item.fix.has_value(), c.hasFix);
            EXPECT_EQ(item.neutral, c.neutral);
            EXPECT_EQ(item.fix.value_or(item.title), text);
        }
    }

    const QList<SetupItem> serverless = SetupChecklist::items({.microphone = DeviceAccess::noSoundServer});
    ASSERT_TRUE(serverless.at(1).fix.has_value());
    EXPECT_TRUE(serverless.at(1).fix->startsWith(u"No sound server is running for your user"_s));
    EXPECT_FALSE(serverless.at(1).fix->contains(u"make sure"_s, Qt::CaseInsensitive));
}

TEST(SetupChecklist, WindowTitlesGovernOnlyTheirOwnRow)
{
    const QList<SetupItem> items = SetupChecklist::items(
        {.camera = DeviceAccess::granted, .microphone = DeviceAccess::granted, .windowTitlesAllowed = false});
    EXPECT_FALSE(items.at(0).fix);
    EXPECT_FALSE(items.at(1).fix);
    EXPECT_EQ(items.at(2).fix, u"Optional: window titles can only be read in an X11 session; log in to an X11 "
                               u"(Xorg) session instead of Wayland."_s);
}

} // namespace
