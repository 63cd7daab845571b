#pragma once

#include "OffloadRecord.h"
#include "State/AppState.h"

#include <QString>

#include <optional>

// The records of offloaded calls, one per stem, in the state folder's
// offloaded.json; always loaded and saved whole.
namespace OffloadStore {

using Records = OffloadRecord::Map;

// Why the records cannot be changed right now; `message` is the user's sentence.
struct Error
{
    QString message;
};

QString filePath(const QString &stateRoot = AppState::shared().root);

// Every record, for reading only: a missing, unreadable or undecodable file
// reads as none.
Records load(const QString &stateRoot = AppState::shared().root);

// The records to change and save back. A missing file is empty; a file that
// exists but cannot be read or decoded is an error and stays as it is, so
// that a save built on an empty map never wipes the other calls' records.
struct Editable
{
    Records records;
    std::optional<Error> error; // when set, `records` is empty and must not be saved
};
Editable loadForChange(const QString &stateRoot = AppState::shared().root);

// Replaces the file with `records` (crash-safe, mode 0600, private folder).
// A map without a JSON form leaves the file as it was.
std::optional<Error> save(const Records &records, const QString &stateRoot = AppState::shared().root);

} // namespace OffloadStore
