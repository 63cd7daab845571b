#include "SetupChecklist.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SetupChecklist, EverythingGrantedHasNoFixes)
{
    const QList<SetupItem> items =
        SetupChecklist::items({.cameraAuthorized = true, .microphoneAuthorized = true, .windowTitlesAllowed = true});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0), (SetupItem{.id = u"camera"_s, .title = u"Camera access"_s, .fix = std::nullopt}));
    EXPECT_EQ(items.at(1), (SetupItem{.id = u"microphone"_s, .title = u"Microphone access"_s, .fix = std::nullopt}));
    EXPECT_EQ(items.at(2), (SetupItem{.id = u"windowTitles"_s,
                                      .title = u"Window titles (optional: spot browser calls faster)"_s,
                                      .fix = std::nullopt}));
}

TEST(SetupChecklist, EachMissingPermissionCarriesItsLinuxFix)
{
    const QList<SetupItem> items = SetupChecklist::items({});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0).fix, u"Let your user open the camera: join the \"video\" group (then log out and in again) "
                               u"and close any other app that is using the camera."_s);
    EXPECT_EQ(items.at(1).fix, u"Make sure PulseAudio or PipeWire is running and the microphone is not muted in "
                               u"Settings > Sound > Input."_s);
    EXPECT_EQ(items.at(2).fix, u"Optional: window titles can only be read in an X11 session; log in to an X11 "
                               u"(Xorg) session instead of Wayland."_s);

    // Each flag governs its own row only.
    const QList<SetupItem> onlyTitlesMissing =
        SetupChecklist::items({.cameraAuthorized = true, .microphoneAuthorized = true, .windowTitlesAllowed = false});
    EXPECT_FALSE(onlyTitlesMissing.at(0).fix);
    EXPECT_FALSE(onlyTitlesMissing.at(1).fix);
    EXPECT_EQ(onlyTitlesMissing.at(2).fix, items.at(2).fix);
}

} // namespace
