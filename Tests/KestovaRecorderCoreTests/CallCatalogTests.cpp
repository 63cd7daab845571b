#include "CallCatalog.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(CallCatalog, FamilyLookup)
{
    const struct
    {
        QString bundleID;
        QString family; // empty: none
    } cases[] = {
        {u"us.zoom.CptHost"_s, u"zoom"_s},
        {u"us.zoom.xos.helper"_s, u"zoom"_s},
        {u"com.google.Chrome.helper"_s, u"chrome"_s},
        // The Meet web application continues Chrome's id; applications are
        // searched before browsers.
        {u"com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan"_s, u"meet-pwa"_s},
        {u"com.microsoft.teams2"_s, u"teams"_s},
        {u"com.microsoft.teamsX"_s, QString()},
        {u"com.apple.WebKit.GPU"_s, u"safari"_s},
        {u"com.apple.FaceTime"_s, u"facetime"_s},
        // Linux application ids: Flatpak, .desktop and executable names.
        {u"us.zoom.Zoom"_s, u"zoom"_s},
        {u"zoom"_s, u"zoom"_s},
        {u"com.slack.Slack"_s, u"slack"_s},
        {u"com.discordapp.Discord"_s, u"discord"_s},
        {u"signal-desktop"_s, u"signal"_s},
        {u"telegram-desktop"_s, u"telegram"_s},
        {u"skypeforlinux"_s, u"skype"_s},
        {u"teams-for-linux"_s, u"teams"_s},
        {u"google-chrome"_s, u"chrome"_s},
        {u"chrome"_s, u"chrome"_s},
        {u"chromium"_s, u"chrome"_s},
        {u"org.mozilla.firefox"_s, u"firefox"_s},
        {u"firefox-esr"_s, u"firefox"_s},
        {u"msedge"_s, u"edge"_s},
        {u"brave-browser"_s, u"brave"_s},
        // Exact and case-sensitive.
        {u"Firefox"_s, QString()},
        {u"zoomer"_s, QString()},
        {QString(), QString()},
    };
    for (const auto &row : cases) {
        const std::optional<CallAppFamily> family = CallCatalog::family(row.bundleID);
        EXPECT_EQ(family ? family->id : QString(), row.family) << row.bundleID.toStdString();
    }
}

TEST(CallCatalog, IgnoredPrefixesArePlainCharacterPrefixes)
{
    const struct
    {
        QString bundleID;
        bool ignored;
    } cases[] = {
        {u"com.apple.siri"_s, true},
        {u"com.apple.siriknowledged"_s, true},
        {u"com.apple.audio.helper"_s, true},
        {u"com.apple.audiomxd"_s, true},
        {u"com.apple.FaceTime"_s, false},
        {u"com.veltrano.kestovarecorder"_s, true},
        {u"com.veltrano.tarvelrecorder"_s, true},
        {u"parecord"_s, true},
        {u"pw-record"_s, true},
        {u"arecord"_s, true},
        {u"org.audacityteam.Audacity"_s, true},
        {u"obs"_s, true},
        {u"org.gnome.SoundRecorder"_s, true},
        {u"us.zoom.Zoom"_s, false},
        {QString(), false},
    };
    for (const auto &row : cases)
        EXPECT_EQ(CallCatalog::isIgnored(row.bundleID), row.ignored) << row.bundleID.toStdString();
}

TEST(CallCatalog, SiteInTitles)
{
    const struct
    {
        QStringList titles;
        QString host; // empty: none
    } cases[] = {
        {{u"Inbox (3)"_s, u"Weekly sync - GOOGLE MEET"_s}, u"meet.google.com"_s},
        {{u"Meet - abc-defg-hij"_s}, u"meet.google.com"_s},
        {{u"Standup | Around"_s}, u"around.co"_s},
        {{u"Huddle with Sam"_s}, u"app.slack.com"_s},
        {{u"Chat | teams.live.com"_s}, u"teams.microsoft.com"_s},
        {{u"meet.jit.si/Room"_s}, u"jitsi"_s},
        // One title with fragments of two sites: the earlier site wins.
        {{u"Discord link in Zoom Meeting"_s}, u"app.zoom.us"_s},
        // Two titles that both show a site: the earlier title decides.
        {{u"Whereby room"_s, u"Google Meet"_s}, u"whereby.com"_s},
        {{u"Recipes"_s}, QString()},
        {{}, QString()},
    };
    for (const auto &row : cases) {
        const std::optional<CallSite> site = CallCatalog::site(row.titles);
        EXPECT_EQ(site ? site->host : QString(), row.host) << row.titles.join(u" | ").toStdString();
    }
}

TEST(CallCatalog, AllFamiliesInMenuOrder)
{
    QStringList ids;
    for (const CallAppFamily &family : CallCatalog::allFamilies())
        ids.append(family.id);
    EXPECT_EQ(ids, (QStringList{u"zoom"_s,     u"teams"_s,    u"slack"_s,  u"webex"_s,   u"facetime"_s, u"whatsapp"_s,
                                u"discord"_s,  u"skype"_s,    u"goto"_s,   u"whereby"_s, u"around"_s,   u"signal"_s,
                                u"telegram"_s, u"meet-pwa"_s, u"chrome"_s, u"safari"_s,  u"arc"_s,      u"edge"_s,
                                u"brave"_s,    u"firefox"_s,  u"other"_s}));
    EXPECT_EQ(CallCatalog::allFamilies().constLast(), CallCatalog::otherApps());
    EXPECT_EQ(CallCatalog::otherApps().name, u"Other apps using the microphone"_s);
    EXPECT_TRUE(CallCatalog::otherApps().bundleIDs.isEmpty());
}

// What a user picks from lists only programs this recorder can tell apart
// here, under the names users know them by; what sidecars store stays.
TEST(CallCatalog, DetectableFamiliesUnderTheirDisplayNames)
{
    QStringList shown;
    for (const CallAppFamily &family : CallCatalog::detectableFamilies())
        shown.append(family.displayName);
    EXPECT_EQ(shown,
              (QStringList{u"Zoom"_s, u"Microsoft Teams"_s, u"Slack"_s, u"Webex"_s, u"Discord"_s, u"Skype"_s,
                           u"Signal"_s, u"Telegram"_s, u"Google Meet app"_s, u"Google Chrome"_s, u"Microsoft Edge"_s,
                           u"Brave"_s, u"Firefox"_s, u"Other apps using the microphone"_s}));
    EXPECT_EQ(CallCatalog::family(u"zoom"_s)->name, u"zoom.us"_s) << "the stored name is unchanged";
    EXPECT_EQ(CallCatalog::displayName(u"zoom"_s, u"zoom.us"_s), u"Zoom"_s);
    EXPECT_EQ(CallCatalog::displayName(u"no-such-family"_s, u"fallback"_s), u"fallback"_s);
}

} // namespace
