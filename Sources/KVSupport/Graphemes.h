#pragma once

#include <QString>

namespace KVSupport::Graphemes {

// The number of user-perceived characters (extended grapheme clusters).
qsizetype count(const QString &text);

// The first `limit` grapheme clusters of `text`; a cluster is never split.
QString left(const QString &text, qsizetype limit);

// The last `limit` grapheme clusters of `text`; a cluster is never split.
QString right(const QString &text, qsizetype limit);

} // namespace KVSupport::Graphemes
