#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Copying and removing whole file trees without ever following a symbolic
// link: a link is copied as a link and removed as a link, so a link to a
// user's folder never exposes that folder to a copy or a removal.
namespace FileTree {

// A failed file operation: the path and the system's reason.
struct Error
{
    QString message;
    int code = 0; // the system's error number; 0 when the system gave none
};

struct Listing
{
    QStringList names; // sorted; "." and ".." left out
    std::optional<Error> error;
};

// The names in `folder` (following a link to a folder, as any listing does).
Listing list(const QString &folder);

// Creates `folder` and its missing parents; an existing folder (or a link to
// one) is fine.
std::optional<Error> makeFolders(const QString &folder);

// Removes `path`: a file or link is unlinked, a folder emptied depth-first
// and removed, never descending through a link. Folders without owner write
// permission are opened up on the way. A missing path is no error.
std::optional<Error> remove(const QString &path);

// Copies `source` (a file, a folder with its contents, or a link) to
// `target`, which must not exist, leaving out every entry named in `skip` at
// any depth. Copies keep the source's permission bits plus owner read and
// write (folders also owner search), so a copy taken from a read-only
// installation can be replaced later.
std::optional<Error> copy(const QString &source, const QString &target, const QSet<QString> &skip = {});

// Puts a copy of `source` in place of `target` so that `target` never goes
// missing: the copy is made beside it under a temporary name, then renamed
// over a file, or exchanged with a folder in one step, and the old entry
// removed. Where the file system cannot exchange, the old entry is removed
// just before the rename.
std::optional<Error> replace(const QString &source, const QString &target, const QSet<QString> &skip = {});

// Copies `source` to `target`, which must not exist, so that `target`
// appears whole or not at all.
std::optional<Error> copyNew(const QString &source, const QString &target, const QSet<QString> &skip = {});

} // namespace FileTree
