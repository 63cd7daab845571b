#include "Views/Setup/SettingsSections.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsSections, TheRecorderShowsUntilAKnownRawValueIsStored)
{
    TempHome home;
    UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    SettingsSections sections(defaults);
    QStringList order;
    for (const SettingsSections::Section &s : SettingsSections::all())
        order << s.section;
    EXPECT_EQ(order, QStringList({QStringLiteral("recorder"), QStringLiteral("brand"), QStringLiteral("videoStyle"),
                                  QStringLiteral("buffer"), QStringLiteral("consent"), QStringLiteral("systemCheck"),
                                  QStringLiteral("updates")}));
    EXPECT_EQ(sections.section(), QStringLiteral("recorder"));

    for (const char *stored : {"Buffer", "System check", " buffer", "gone"}) {
        defaults.setValue(SettingsSections::key(), QString::fromUtf8(stored));
        EXPECT_EQ(sections.section(), QStringLiteral("recorder")) << stored;
    }
    sections.setSection(QStringLiteral("gone"));
    EXPECT_EQ(defaults.stringValue(SettingsSections::key()), QStringLiteral("gone")); // unknown: nothing written
    sections.setSection(QStringLiteral("recorder")); // the row shown is clicked: now stored
    EXPECT_EQ(defaults.stringValue(SettingsSections::key()), QStringLiteral("recorder"));

    int changes = 0;
    QObject::connect(&sections, &SettingsSections::sectionChanged, [&] { ++changes; });
    for (const SettingsSections::Section &s : SettingsSections::all()) {
        sections.setSection(s.section);
        EXPECT_EQ(SettingsSections(defaults).section(), s.section);
    }
    EXPECT_EQ(changes, 6);
}

} // namespace
