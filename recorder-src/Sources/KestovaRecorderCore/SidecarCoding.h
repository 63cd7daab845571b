#pragma once

#include "Sidecar.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <variant>

// Why a sidecar could not be read, decoded or written.
struct SidecarError
{
    enum class Kind {
        readFailed,    // the file could not be read
        notJSON,       // the bytes are no JSON object
        keyNotFound,   // a required key is missing
        typeMismatch,  // a key holds the wrong JSON type
        dataCorrupted, // a value of the right type is not valid (a date, a call kind)
        writeFailed,   // the file could not be written
    };

    Kind kind = Kind::readFailed;
    QString codingPath; // the key concerned ("startedAt", "notes[2]", "source"); empty for the whole file
    QString description;

    friend bool operator==(const SidecarError &, const SidecarError &) = default;
};

// The sidecar's JSON form: keys in the record's order and never sorted,
// pretty-printed, "/" not escaped, "endedAt" always written (null while
// absent), "source", "callName" and "site" left out while absent, dates as
// RFC 3339 internet date-times with whole seconds in the writer's zone.
namespace SidecarCoding {

// The file's bytes, nothing appended; dates in `timeZone` (the recorder
// passes its current local zone), fractions of a second cut off.
QByteArray encode(const Sidecar &sidecar, const QTimeZone &timeZone);

// Accepts any key order and ignores unknown keys. A date must have whole
// seconds and a zone designator; otherwise the decode fails with
// "Not an ISO8601 internet date-time: " + the text, at that key.
std::variant<Sidecar, SidecarError> decode(const QByteArray &data);

} // namespace SidecarCoding
