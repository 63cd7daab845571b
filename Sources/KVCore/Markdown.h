#pragma once

#include <QString>
#include <QStringList>

// The few Markdown rules the application reads back from chat texts.
namespace Markdown {

// The cells of one table row: the text trimmed of blanks, one leading "|"
// and one trailing "|" (unless escaped) dropped, the rest cut at every "|"
// without a backslash before it ("\|" stays a "|" inside its cell), each
// cell trimmed of blanks.
QStringList splitRow(const QString &row);

} // namespace Markdown
