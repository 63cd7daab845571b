#include "Views/SettingsSections.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace {

// Opening the settings starts nothing of its own: the system check shows
// until the user picks another page (the brand page would start an
// interview).
TEST(SettingsSections, TheSystemCheckShowsUntilAKnownOneIsStored)
{
    TempHome home;
    UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    SettingsSections sections(defaults);
    EXPECT_EQ(SettingsSections::sections(),
              QStringList({QStringLiteral("Brand"), QStringLiteral("Video style"), QStringLiteral("System check")}));
    const QString first = QStringLiteral("System check");
    EXPECT_EQ(sections.section(), first);

    defaults.setValue(SettingsSections::key(), QStringLiteral("Gone"));
    EXPECT_EQ(sections.section(), first);
    sections.setSection(QStringLiteral("Gone"));
    EXPECT_EQ(defaults.stringValue(SettingsSections::key()), QStringLiteral("Gone")); // unknown: nothing written

    defaults.remove(SettingsSections::key());
    for (const QString &section : SettingsSections::sections()) {
        sections.setSection(section);
        EXPECT_EQ(SettingsSections(defaults).section(), section);
    }
}

} // namespace
