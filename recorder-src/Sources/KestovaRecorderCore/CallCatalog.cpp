#include "CallCatalog.h"

using namespace Qt::StringLiterals;

namespace {

CallAppFamily makeFamily(QString id, QString name, QStringList bundleIDs, bool isBrowser, QString displayName)
{
    if (displayName.isEmpty())
        displayName = name;
    return {.id = std::move(id),
            .name = std::move(name),
            .bundleIDs = std::move(bundleIDs),
            .isBrowser = isBrowser,
            .displayName = std::move(displayName),
            .detectableHere = true};
}

CallAppFamily app(QString id, QString name, QStringList bundleIDs, QString displayName = {})
{
    return makeFamily(std::move(id), std::move(name), std::move(bundleIDs), false, std::move(displayName));
}

CallAppFamily browser(QString id, QString name, QStringList bundleIDs)
{
    return makeFamily(std::move(id), std::move(name), std::move(bundleIDs), true, {});
}

// A family whose identifiers are all those of another system's builds: no
// process here ever matches it.
CallAppFamily elsewhere(CallAppFamily notHere)
{
    notHere.detectableHere = false;
    return notHere;
}

} // namespace

bool CallAppFamily::matches(const QString &bundleID) const
{
    for (const QString &entry : bundleIDs) {
        if (bundleID == entry)
            return true;
        if (bundleID.size() > entry.size() && bundleID.startsWith(entry) && bundleID.at(entry.size()) == u'.')
            return true;
    }
    return false;
}

namespace CallCatalog {

const QList<CallAppFamily> &apps()
{
    static const QList<CallAppFamily> table{
        app(u"zoom"_s, u"zoom.us"_s,
            {u"us.zoom.xos"_s, u"us.zoom.CptHost"_s, u"us.zoom.caphost"_s, u"us.zoom.Zoom"_s, u"Zoom"_s, u"zoom"_s,
             u"ZoomWebviewHost"_s},
            u"Zoom"_s),
        app(u"teams"_s, u"Microsoft Teams"_s,
            {u"com.microsoft.teams2"_s, u"com.microsoft.teams"_s, u"com.microsoft.Teams"_s, u"teams"_s,
             u"com.github.IsmaelMartinez.teams_for_linux"_s, u"teams-for-linux"_s}),
        app(u"slack"_s, u"Slack"_s, {u"com.tinyspeck.slackmacgap"_s, u"com.slack.Slack"_s, u"slack"_s}),
        app(u"webex"_s, u"Webex"_s,
            {u"Cisco-Systems.Spark"_s, u"com.webex.meetingmanager"_s, u"com.cisco.webexmeetingsapp"_s, u"webex"_s,
             u"CiscoCollabHost"_s}),
        elsewhere(app(u"facetime"_s, u"FaceTime / Phone"_s,
                      {u"com.apple.FaceTime"_s, u"com.apple.avconferenced"_s, u"com.apple.TelephonyUtilities"_s})),
        elsewhere(app(u"whatsapp"_s, u"WhatsApp"_s, {u"net.whatsapp.WhatsApp"_s, u"desktop.WhatsApp"_s})),
        app(u"discord"_s, u"Discord"_s,
            {u"com.hnc.Discord"_s, u"com.discordapp.Discord"_s, u"discord"_s, u"Discord"_s}),
        app(u"skype"_s, u"Skype"_s, {u"com.skype.skype"_s, u"com.skype.Client"_s, u"skypeforlinux"_s}),
        elsewhere(app(u"goto"_s, u"GoTo Meeting"_s, {u"com.logmein.GoToMeeting"_s, u"com.logmein.goto"_s})),
        elsewhere(app(u"whereby"_s, u"Whereby"_s, {u"com.whereby.app"_s})),
        elsewhere(app(u"around"_s, u"Around"_s, {u"co.teamport.around"_s})),
        app(u"signal"_s, u"Signal"_s,
            {u"org.whispersystems.signal-desktop"_s, u"org.signal.Signal"_s, u"signal-desktop"_s}),
        app(u"telegram"_s, u"Telegram"_s,
            {u"ru.keepcoder.Telegram"_s, u"org.telegram.desktop"_s, u"telegram-desktop"_s, u"Telegram"_s}),
        // The installed Google Meet web application of Chrome; on Linux its
        // .desktop id names the Chrome profile it was installed into.
        app(u"meet-pwa"_s, u"Google Meet app"_s,
            {u"com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan"_s,
             u"chrome-kjgfgldnnfoeklkmfkjfagphfepbbdan-Default"_s}),
    };
    return table;
}

const QList<CallAppFamily> &browsers()
{
    static const QList<CallAppFamily> table{
        // Chromium runs the same web clients as Chrome and is timed with it.
        browser(u"chrome"_s, u"Google Chrome"_s,
                {u"com.google.Chrome"_s, u"google-chrome"_s, u"chrome"_s, u"org.chromium.Chromium"_s, u"chromium"_s,
                 u"chromium-browser"_s}),
        elsewhere(browser(u"safari"_s, u"Safari"_s, {u"com.apple.Safari"_s, u"com.apple.WebKit"_s})),
        elsewhere(browser(u"arc"_s, u"Arc"_s, {u"company.thebrowser.Browser"_s})),
        browser(u"edge"_s, u"Microsoft Edge"_s,
                {u"com.microsoft.edgemac"_s, u"com.microsoft.Edge"_s, u"microsoft-edge"_s, u"msedge"_s}),
        browser(u"brave"_s, u"Brave"_s, {u"com.brave.Browser"_s, u"brave-browser"_s, u"brave"_s}),
        browser(u"firefox"_s, u"Firefox"_s, {u"org.mozilla.firefox"_s, u"firefox"_s, u"firefox-esr"_s}),
    };
    return table;
}

const CallAppFamily &otherApps()
{
    static const CallAppFamily family = app(u"other"_s, u"Other apps using the microphone"_s, {});
    return family;
}

const QList<CallAppFamily> &allFamilies()
{
    static const QList<CallAppFamily> table = apps() + browsers() + QList<CallAppFamily>{otherApps()};
    return table;
}

QList<CallAppFamily> detectableFamilies()
{
    QList<CallAppFamily> families;
    for (const CallAppFamily &candidate : allFamilies())
        if (candidate.detectableHere)
            families.append(candidate);
    return families;
}

const QList<CallSite> &sites()
{
    static const QList<CallSite> table{
        {u"meet.google.com"_s, {u"meet.google.com"_s, u"meet - "_s, u"google meet"_s}},
        {u"app.zoom.us"_s, {u"app.zoom.us"_s, u"zoom meeting"_s, u"zoom workplace"_s}},
        {u"teams.microsoft.com"_s, {u"teams.microsoft.com"_s, u"teams.live.com"_s, u"microsoft teams"_s}},
        {u"whereby.com"_s, {u"whereby.com"_s, u"whereby"_s}},
        {u"webex.com"_s, {u"webex.com"_s, u"webex"_s}},
        {u"around.co"_s, {u"around.co"_s, u"| around"_s}},
        {u"discord.com"_s, {u"discord.com"_s, u"discord"_s}},
        {u"app.slack.com"_s, {u"app.slack.com"_s, u"huddle"_s}},
        {u"jitsi"_s, {u"meet.jit.si"_s, u"jitsi meet"_s}},
    };
    return table;
}

const QStringList &ignoredBundlePrefixes()
{
    static const QStringList table{
        u"com.apple.CoreSpeech"_s,
        u"com.apple.SpeechRecognitionCore"_s,
        u"com.apple.assistantd"_s,
        u"com.apple.Siri"_s,
        u"com.apple.siri"_s,
        u"com.apple.corespeechd"_s,
        u"com.apple.dictation"_s,
        u"com.apple.DictationIM"_s,
        u"com.apple.accessibility.heard"_s,
        u"com.apple.VoiceOver"_s,
        u"com.apple.audio"_s,
        u"com.apple.cmio"_s,
        u"com.apple.controlcenter"_s,
        u"com.apple.replayd"_s,
        u"com.veltrano.kestovarecorder"_s, // the recorder itself
        u"com.veltrano.tarvelrecorder"_s,  // the legacy recorder
        u"video.fathom"_s,
        u"com.superwhisper"_s,
        u"com.electron.wispr-flow"_s,
        // The recorder run without its .desktop file, and the Linux sound
        // tools that record for their own sake ("parec" also covers
        // "parecord").
        u"KestovaRecorder"_s,
        u"parec"_s,
        u"pw-record"_s,
        u"pw-cat"_s,
        u"arecord"_s,
        u"org.audacityteam.Audacity"_s,
        u"audacity"_s,
        u"com.obsproject.Studio"_s,
        u"obs"_s,
        u"org.gnome.SoundRecorder"_s,
        u"gnome-sound-recorder"_s,
    };
    return table;
}

std::optional<CallAppFamily> family(const QString &bundleID)
{
    for (const QList<CallAppFamily> *group : {&apps(), &browsers()}) {
        for (const CallAppFamily &candidate : *group) {
            if (candidate.matches(bundleID))
                return candidate;
        }
    }
    return std::nullopt;
}

QString displayName(const QString &familyID, const QString &fallback)
{
    for (const CallAppFamily &candidate : allFamilies())
        if (candidate.id == familyID)
            return candidate.displayName;
    return fallback;
}

bool isIgnored(const QString &bundleID)
{
    for (const QString &prefix : ignoredBundlePrefixes()) {
        if (bundleID.startsWith(prefix))
            return true;
    }
    return false;
}

std::optional<CallSite> site(const QStringList &titles)
{
    for (const QString &title : titles) {
        const QString lowered = title.toLower();
        for (const CallSite &candidate : sites()) {
            for (const QString &fragment : candidate.titleFragments) {
                if (lowered.contains(fragment))
                    return candidate;
            }
        }
    }
    return std::nullopt;
}

} // namespace CallCatalog
