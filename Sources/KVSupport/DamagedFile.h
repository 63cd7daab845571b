#pragma once

#include "PrivateFile.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A file of ours that exists but cannot be decoded is never overwritten in
// place: it is first moved aside, so the user's text survives for a person
// (or support) to look at.
namespace KVSupport::DamagedFile {

// Where the file went, or why it could not be moved.
struct SetAside
{
    QString path;
    std::optional<PrivateFile::Error> error;
};

// Renames `path` within its folder to "<name>.damaged-<yyyyMMddTHHmmssZ>",
// the time `now` in UTC. An earlier set-aside is never replaced: when that
// name is taken, "-2", "-3"… is appended. The move is logged.
SetAside setAside(const QString &path, const QDateTime &now);

QString unreadableSentence(const QString &fileName);

} // namespace KVSupport::DamagedFile
