#pragma once

#include <QString>

#include <optional>

// Removing what an update left: an extraction, a staged copy, an old
// program folder. An archive may give a folder mode 000 or 0555, which
// QDir::removeRecursively can't enter or empty, so it leaves the whole
// tree behind without a word.
namespace FolderTree {

// Removes `path` and everything below it, links not followed (a link is
// removed, never what it points at). A folder of ours that its owner can't
// read, enter or change is given owner rwx first. Nothing when `path` is
// gone afterwards (or was never there); else what stayed and why.
std::optional<QString> remove(const QString &path);

} // namespace FolderTree
