#pragma once

#include <QString>

// The application's base folder and its one-time move from the folder that
// earlier versions used.
namespace AppSupport {

// $XDG_DATA_HOME (~/.local/share when unset), read at every call so that a
// changed environment (tests) is seen.
QString base();

// Moves base()/"Plovena" to base()/"Kestova Content System" when only the
// old folder exists. Never merges, never replaces; every failure is ignored.
void migrateIfNeeded();

} // namespace AppSupport
