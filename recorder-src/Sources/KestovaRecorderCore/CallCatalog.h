#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One call application or browser, which may run as several processes.
struct CallAppFamily
{
    // Unique lower-case key: candidate key, first part of a detection label,
    // the call source's family id and the value kept in the disabled set.
    QString id;
    QString name;
    // Application ids of the family's processes; each also covers ids that
    // continue it after a ".".
    QStringList bundleIDs;
    // Browsers' calls are confirmed through their window titles.
    bool isBrowser = false;
    // The name users know the program by, for menus, the status line and
    // notifications; `name` is what sidecars store.
    QString displayName;
    // A Linux program of the family can be told from the processes that use
    // the microphone; families known only from other systems are not.
    bool detectableHere = true;

    friend bool operator==(const CallAppFamily &, const CallAppFamily &) = default;

    // True when the id equals one of `bundleIDs` or continues one of them
    // after a "." (exact, case-sensitive).
    bool matches(const QString &bundleID) const;
};

// One web call service recognisable in a browser window title.
struct CallSite
{
    // Becomes the call source's site.
    QString host;
    // Lower-case fragments; a title shows the site when its lower-cased text
    // contains any of them.
    QStringList titleFragments;

    friend bool operator==(const CallSite &, const CallSite &) = default;
};

// The fixed knowledge behind call recognition. Besides the identifiers of
// the original desktop builds every family lists the Linux application ids
// the microphone monitor reports for the same program: its Flatpak id, its
// .desktop id and its executable name.
namespace CallCatalog {

const QList<CallAppFamily> &apps();
const QList<CallAppFamily> &browsers();
// Microphone users outside every family; lookups never return it.
const CallAppFamily &otherApps();
// The applications, then the browsers, then otherApps().
const QList<CallAppFamily> &allFamilies();
// allFamilies() without the families this recorder cannot detect here: the
// ones a user can turn automatic recording on or off for.
QList<CallAppFamily> detectableFamilies();
const QList<CallSite> &sites();
const QStringList &ignoredBundlePrefixes();

// The first matching application family, else the first matching browser.
std::optional<CallAppFamily> family(const QString &bundleID);
// The display name of the family with `familyID`; `fallback` for an id of no
// family.
QString displayName(const QString &familyID, const QString &fallback);

// True when the id starts with one of the ignored prefixes (a plain
// character prefix, not bound to a ".").
bool isIgnored(const QString &bundleID);

// The first title that shows any site decides; within it the earliest site
// of the table wins.
std::optional<CallSite> site(const QStringList &titles);

} // namespace CallCatalog
