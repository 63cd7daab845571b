#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The one-time move of the earlier recorder's recordings folder, and of what
// points into it, into the current recordings folder. Every file operation
// goes through a `FileOps` the caller passes in, so the rules can be run
// against an in-memory file system. Nothing here throws or keeps state; every
// step is reported as one line through the caller's `Log`.
namespace RenameMigration {

// A failed file operation: the system's description of what went wrong.
struct FileError
{
    QString description;
};

// The file work the migration needs. Paths are absolute. A result of none
// means success for the operations that return an optional error.
class FileOps
{
public:
    virtual ~FileOps() = default;

    // Whether something / a folder is at `path`, following symbolic links.
    virtual bool exists(const QString &path) const = 0;
    virtual bool isDirectory(const QString &path) const = 0;
    // The names directly inside a folder, hidden ones included.
    virtual std::optional<QStringList> list(const QString &folder) const = 0;
    virtual std::optional<QDateTime> modificationTime(const QString &path) const = 0;
    // A recording's .json: none when it can't be read or holds more than a
    // sidecar may (KVSupport::RecordingsFolder::sidecarMaxBytes; a larger
    // file is not read whole).
    virtual std::optional<QByteArray> readSidecar(const QString &path) const = 0;
    // The destination of a symbolic link as written in it; none for anything else.
    virtual std::optional<QString> symlinkTarget(const QString &path) const = 0;

    // Replaces the file in one step (a temporary file renamed over it).
    virtual std::optional<FileError> writeAtomically(const QString &path, const QByteArray &data) = 0;
    virtual std::optional<FileError> createDirectories(const QString &path) = 0;
    // Moves a file or a whole folder; fails rather than replace anything at `to`.
    virtual std::optional<FileError> moveWithoutReplacing(const QString &from, const QString &to) = 0;
    // Renames over whatever is at `to` (used to swap a link in one step).
    virtual std::optional<FileError> renameReplacing(const QString &from, const QString &to) = 0;
    virtual std::optional<FileError> createSymlink(const QString &path, const QString &target) = 0;
    // Removes one file or link, never a folder.
    virtual std::optional<FileError> removeFile(const QString &path) = 0;
    // Removes a folder only when it is empty.
    virtual std::optional<FileError> removeEmptyDirectory(const QString &path) = 0;
};

using Log = std::function<void(const QString &line)>;

// A recording file changed less than this before `now` is still being written.
constexpr qint64 freshWindowSeconds = 120;

struct Move
{
    QString from;
    QString to;
    bool operator==(const Move &) const = default;
};

struct RecordingsOutcome
{
    enum class Kind {
        NothingToDo, // the old folder is missing or not a folder
        Deferred,    // a recording is being written there; nothing touched
        Moved,
    };
    Kind kind = Kind::NothingToDo;
    qint64 count = 0;               // items moved
    QMap<QString, QString> renamed; // old name → new name, for items that had to take another name
    QStringList failed;             // names whose move failed, or "<create <new folder name>>"
    bool removedOldDir = false;

    bool operator==(const RecordingsOutcome &) const = default;
};

// The whole move: defers while a recording is fresh in `oldDir`, creates
// `newDir`, moves every planned item without replacing anything, rewrites
// the old folder's path inside moved JSON files and removes the old folder
// when nothing but junk is left.
RecordingsOutcome moveRecordings(const QString &oldDir, const QString &newDir, const QDateTime &now, FileOps &fm,
                                 const Log &log);

// The moves in the order to make them. Names group by their stem (the part
// before the first "."); a group that collides with a name in `newDir`, or
// with one planned before it, takes the smallest "-N" suffix free for all of
// its members, so a video and its sidecar stay paired.
QList<Move> planMoves(const QString &oldDir, const QString &newDir, const FileOps &fm);

// Whether a recording is being written in `folder` at `now`: a .mov or .mp4
// changed within the fresh window, or a .json as fresh that is not an ended
// sidecar (one larger than a sidecar may be is not read, and is not one).
bool recordingInProgress(const QString &folder, const QDateTime &now, const FileOps &fm);

// Whether the file is a JSON object whose "endedAt" is present and not null.
bool sidecarEnded(const QString &path, const FileOps &fm);

// Replaces the old folder's path + "/" by the new one's, plainly written and
// with JSON-escaped slashes; true when the file changed and was written. A
// file larger than a sidecar may be is left as it is.
bool rewritePaths(const QString &path, const QString &oldDir, const QString &newDir, FileOps &fm);

// Removes a folder that holds nothing but a ".DS_Store": that file first,
// then the folder only if it is empty by then, so a file that arrives
// meanwhile is never deleted. True when the folder is gone.
bool removeIfEmpty(const QString &folder, FileOps &fm);

// Points the links directly inside each job folder of `jobsDir` that lead
// into `oldDir` at the same item in `newDir` (under its new name when it was
// renamed), as absolute links, when that item exists. Each link is swapped in
// one step. Returns how many links were repointed.
qint64 repointSymlinks(const QString &jobsDir, const QString &oldDir, const QString &newDir,
                       const QMap<QString, QString> &renamed, FileOps &fm, const Log &log);

// The earlier recorder's preferences that the current one does not have yet.
QVariantMap defaultsToCopy(const QVariantMap &old, const QVariantMap &existing);

} // namespace RenameMigration
