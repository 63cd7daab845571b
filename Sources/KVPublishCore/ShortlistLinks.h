#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The replacement links of a recording's shortlist.json: which clip
// replaces which earlier one.
namespace ShortlistLinks {

// New clip id → replaced clip id, both trimmed of blanks and tabs and
// upper-cased; a later clip with the same id wins. Anything unreadable
// gives no link.
QMap<QString, QString> replaces(const QByteArray &shortlistData);

} // namespace ShortlistLinks
