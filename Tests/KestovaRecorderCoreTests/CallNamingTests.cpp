#include "CallNaming.h"

#include "QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CallSource source(const QString &app, const QString &bundleID, CallSource::Kind kind,
                  std::optional<QString> site = std::nullopt)
{
    return {.app = app, .bundleID = bundleID, .kind = kind, .site = std::move(site), .familyID = bundleID};
}

TEST(CallNaming, AppName)
{
    using Kind = CallSource::Kind;
    const struct
    {
        std::optional<CallSource> source;
        QString name;
    } cases[] = {
        {std::nullopt, u"Call"_s},
        {CallSource::manual(), u"Call"_s},
        {source(QString(), u"org.example.Unknown"_s, Kind::other), u"Call"_s},
        {source(u"org.example.Dictaphone"_s, u"org.example.Dictaphone"_s, Kind::other), u"org.example.Dictaphone"_s},
        {source(u"zoom.us"_s, u"us.zoom.CptHost"_s, Kind::app), u"Zoom"_s},
        {source(u"zoom.us"_s, u"us.zoom.Zoom"_s, Kind::app), u"Zoom"_s},
        {source(u"Microsoft Teams"_s, u"com.microsoft.teams2"_s, Kind::app), u"Teams"_s},
        {source(u"Google Meet app"_s, u"com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan"_s, Kind::app),
         u"Google Meet"_s},
        // A browser call is named after the browser, never the site.
        {source(u"Microsoft Edge"_s, u"com.microsoft.edgemac"_s, Kind::browser, u"meet.google.com"_s),
         u"Microsoft Edge"_s},
        {source(u"Slack"_s, u"slack"_s, Kind::app), u"Slack"_s},
    };
    for (const auto &row : cases)
        EXPECT_EQ(CallNaming::appName(row.source), row.name) << row.name.toStdString();
}

TEST(CallNaming, NameUsesEnglishWeekdayAnd24HourClockInTheGivenZone)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Tuesday 2024-05-14 12:05 UTC is 14:05 in Berlin and 05:05 in Los Angeles.
    const QDateTime startedAt(QDate(2024, 5, 14), QTime(12, 5), Qt::UTC);
    const CallSource zoom = source(u"zoom.us"_s, u"us.zoom.xos"_s, CallSource::Kind::app);

    EXPECT_EQ(CallNaming::name(zoom, startedAt, QTimeZone("Europe/Berlin")), u"Zoom \u00B7 Tue 14:05"_s);
    EXPECT_EQ(CallNaming::name(std::nullopt, startedAt, QTimeZone("America/Los_Angeles")), u"Call \u00B7 Tue 05:05"_s);
    EXPECT_EQ(CallNaming::name(zoom, startedAt.addSecs(10 * 3600), QTimeZone("Europe/Berlin")),
              u"Zoom \u00B7 Wed 00:05"_s);
    QLocale::setDefault(previous);
}

} // namespace
