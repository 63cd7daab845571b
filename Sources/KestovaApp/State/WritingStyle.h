#pragma once

#include <QString>

#include <optional>

namespace WritingStyle {

// writing-style.md of the workspace root, read as UTF-8 and trimmed of
// white space and line breaks; none when it is missing, unreadable or
// empty. Reads only.
std::optional<QString> load();
std::optional<QString> load(const QString &workspaceRoot);

} // namespace WritingStyle
