#include "DeviceSelection.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

// Found by argument-dependent lookup, so outside the anonymous namespace.
static void PrintTo(const CaptureDeviceInfo &device, std::ostream *os)
{
    *os << device.uniqueID.toStdString();
}

namespace {

const CaptureDeviceInfo deskView{
    .uniqueID = QStringLiteral("desk"), .localizedName = QStringLiteral("Laptop Desk View Camera"), .isBuiltIn = true};
const CaptureDeviceInfo usb{
    .uniqueID = QStringLiteral("usb"), .localizedName = QStringLiteral("USB Camera"), .isBuiltIn = false};
const CaptureDeviceInfo builtIn{
    .uniqueID = QStringLiteral("int"), .localizedName = QStringLiteral("Integrated Camera"), .isBuiltIn = true};
const CaptureDeviceInfo hdmi{
    .uniqueID = QStringLiteral("hdmi"), .localizedName = QStringLiteral("HDMI Capture"), .isBuiltIn = false};

struct ResolveCase
{
    const char *name;
    std::optional<QString> preferred;
    std::optional<QString> systemDefault;
    QList<CaptureDeviceInfo> devices;
    std::optional<CaptureDeviceInfo> device;
    bool fallbackUsed;
};

void PrintTo(const ResolveCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceSelectionResolve : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(DeviceSelectionResolve, PicksTheDevice)
{
    const ResolveCase &c = GetParam();
    const DeviceResolution result = DeviceSelection::resolve(c.preferred, c.systemDefault, c.devices);
    EXPECT_EQ(result.device, c.device);
    EXPECT_EQ(result.fallbackUsed, c.fallbackUsed);
}

const QString usbID = QStringLiteral("usb");
const QString hdmiID = QStringLiteral("hdmi");
const QString goneID = QStringLiteral("gone");
const QString deskID = QStringLiteral("desk");
const QList<CaptureDeviceInfo> all{deskView, usb, builtIn, hdmi};
const QList<CaptureDeviceInfo> externalOnly{usb, hdmi};

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceSelectionResolve,
    testing::Values(ResolveCase{"preferred_present", usbID, hdmiID, all, usb, false},
                    ResolveCase{"preferred_gone_default_present", goneID, hdmiID, all, hdmi, true},
                    ResolveCase{"preferred_gone_no_default", goneID, std::nullopt, all, builtIn, true},
                    ResolveCase{"preferred_and_default_gone", goneID, goneID, all, builtIn, true},
                    ResolveCase{"no_preference_default_present", std::nullopt, hdmiID, all, hdmi, false},
                    ResolveCase{"no_preference_default_gone", std::nullopt, goneID, all, builtIn, true},
                    ResolveCase{"nothing_asked_built_in_first", std::nullopt, std::nullopt, all, builtIn, false},
                    ResolveCase{"nothing_asked_external_only", std::nullopt, std::nullopt, externalOnly, usb, false},
                    ResolveCase{"preferred_gone_external_only", goneID, std::nullopt, externalOnly, usb, true},
                    ResolveCase{"preferred_desk_view_is_missing", deskID, hdmiID, all, hdmi, true},
                    ResolveCase{"default_desk_view_is_missing", std::nullopt, deskID, all, builtIn, true},
                    ResolveCase{"only_desk_view", std::nullopt, std::nullopt, {deskView}, std::nullopt, false},
                    ResolveCase{"empty_nothing_asked", std::nullopt, std::nullopt, {}, std::nullopt, false},
                    ResolveCase{"empty_preferred_asked", usbID, std::nullopt, {}, std::nullopt, true},
                    ResolveCase{"empty_default_asked", std::nullopt, usbID, {}, std::nullopt, true},
                    ResolveCase{"same_id_first_wins",
                                usbID,
                                std::nullopt,
                                {hdmi, usb,
                                 CaptureDeviceInfo{
                                     .uniqueID = usbID, .localizedName = QStringLiteral("Twin"), .isBuiltIn = true}},
                                usb,
                                false}),
    [](const testing::TestParamInfo<ResolveCase> &info) { return std::string(info.param.name); });

TEST(DeviceSelection, DeskViewIsAnyCaseWithTheBlank)
{
    EXPECT_TRUE(DeviceSelection::isDeskView(QStringLiteral("Desk View Camera")));
    EXPECT_TRUE(DeviceSelection::isDeskView(QStringLiteral("MY DESK VIEW")));
    EXPECT_TRUE(DeviceSelection::isDeskView(QStringLiteral("desk view")));
    EXPECT_FALSE(DeviceSelection::isDeskView(QStringLiteral("Deskview")));
    EXPECT_FALSE(DeviceSelection::isDeskView(QStringLiteral("Desk  View")));
}

TEST(DeviceSelection, SelectableDropsDeskViewKeepingOrder)
{
    const CaptureDeviceInfo deskviewWord{
        .uniqueID = QStringLiteral("dv"), .localizedName = QStringLiteral("Deskview"), .isBuiltIn = false};
    EXPECT_EQ(DeviceSelection::selectable({hdmi, deskView, deskviewWord, usb}),
              (QList<CaptureDeviceInfo>{hdmi, deskviewWord, usb}));
}

} // namespace
