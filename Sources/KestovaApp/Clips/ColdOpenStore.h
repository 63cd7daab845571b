#pragma once

#include <QString>

#include <optional>

// Single cold-open switches of jobs/<stem>/coldopen.json, which holds only
// the clips whose switch departs from the workspace default.
namespace ColdOpenStore {

// <Workspace::root()>/jobs/<stem>/coldopen.json.
QString url(const QString &stem);

// Records the switch, or removes the clip's entry when none. Nothing happens
// without the job folder. Entries that are not booleans are dropped; a file
// that exists but cannot be read or is not a JSON object is left alone and
// the choice is only logged.
void set(const QString &stem, const QString &clip, std::optional<bool> enabled);

} // namespace ColdOpenStore
