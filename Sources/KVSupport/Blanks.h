#pragma once

#include <QString>

namespace KVSupport::Blanks {

// `text` without the blanks and tabs at either end. Unlike
// QString::trimmed, line breaks and other white space are kept: ids and
// table cells are trimmed of exactly these two.
QString trimmed(const QString &text);

} // namespace KVSupport::Blanks
