#pragma once

#include <QString>

#include <optional>

namespace KVSupport::Utf8File {

// The whole file as text; none when it cannot be read whole or is not
// valid UTF-8 (a damaged or foreign file is not the text it stands for).
std::optional<QString> read(const QString &path);

} // namespace KVSupport::Utf8File
