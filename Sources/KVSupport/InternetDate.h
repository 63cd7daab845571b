#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace KVSupport::InternetDate {

enum class Fraction { Refused, Accepted };

// RFC 3339 text of `moment` in the offset it carries (a UTC or local
// QDateTime alike): "2026-03-05T14:07:09Z" for a zero offset,
// "2026-03-05T14:07:09+02:00" otherwise. Fractions are cut, not rounded.
QString format(const QDateTime &moment);

// The same with milliseconds: "2026-03-05T14:07:09.250+02:00".
QString formatWithMilliseconds(const QDateTime &moment);

// `moment` seen in `zone` (for "the local zone offset").
QDateTime inZone(const QDateTime &moment, const QTimeZone &zone);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "±hh:mm" ("t" and "z" in
// lower case too). A fraction (".ddd") is read only when `fraction` accepts
// it. The result carries the text's offset.
std::optional<QDateTime> parse(const QString &text, Fraction fraction = Fraction::Refused);

} // namespace KVSupport::InternetDate
