#pragma once

#include <QString>

#include <optional>

namespace WritingStyle {

// writing-style.md of the workspace root, read as UTF-8 and trimmed of
// white space and line breaks; none when it is missing, unreadable or
// empty. Reads only.
std::optional<QString> load();
std::optional<QString> load(const QString &workspaceRoot);

// Replaces writing-style.md of the workspace root with `text` as it stands
// (UTF-8, no line break added), atomically. The system's description of
// the failure, none on success; the old file stays on failure.
std::optional<QString> save(const QString &text);
std::optional<QString> save(const QString &text, const QString &workspaceRoot);

} // namespace WritingStyle
