#pragma once

#include "Ledger/PostImageQueue.h"
#include "State/PipelineRunner.h"

#include "SocialPost.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// Announces every write of a recording's posts.json, with the stem, on the
// thread that saved; and what each read found, so that a damaged file is
// shown wherever it was met. One per process.
class PostsNotifier : public QObject
{
    Q_OBJECT

public:
    static PostsNotifier &shared();

Q_SIGNALS:
    void postsChanged(const QString &stem); // "KVPostsChanged"
    // A read found the file unreadable, or readable (or missing) again.
    void postsReadable(const QString &stem, bool readable);
};

// A recording's jobs/<stem>/posts.json in the workspace and the pictures of
// its image posts. Holds nothing: every call reads the file afresh. The
// pipeline's scripts rewrite the same file, so every read-modify-write here
// and there holds the flock of jobs/<stem>/.posts.lock.
namespace PostsStore {

QString postsPath(const QString &stem, const QString &workspace);
QString lockPath(const QString &stem, const QString &workspace);

// The file as the user finds it, "jobs/<stem>/posts.json", and the sentence
// for it when it can't be read.
QString displayPath(const QString &stem);
QString unreadableSentence(const QString &stem);

// What a recording's posts.json holds. A file that exists but does not
// read is not an empty one: readers show that it can't be read rather than
// no posts. Every read is announced (PostsNotifier::postsReadable).
struct Read
{
    enum class State { missing, read, unreadable };
    State state = State::missing;
    std::optional<PostsFile> file{}; // when read
    // The posts, none unless read.
    QList<SocialPost> posts() const { return file ? file->posts : QList<SocialPost>(); }
};
Read read(const QString &stem, const QString &workspace);

// The post a ledger key names (the first of its id); nothing for a reel
// key, a stem that is not one safe path component, or a file that is
// missing or does not decode.
std::optional<SocialPost> post(const QString &key, const QString &workspace);

// The post's picture in jobs/<stem>/posts/, when "image" is one plain file
// name, the stem is safe and the file exists. The scheduler uploads what
// this names, so nothing outside that folder is ever answered.
std::optional<QString> image(const SocialPost &post, const QString &stem, const QString &workspace);

// Writes the file under its own stem (refused unless that stem is safe and
// its job folder exists), atomically, then announces it. False when nothing
// was written; then nothing is announced.
bool save(const PostsFile &file, const QString &workspace);

// What became of an update; `reason` completes "Couldn't save the post: …".
struct Updated
{
    enum class Kind { written, missing, unreadable, noSuchPost, writeFailed };
    Kind kind = Kind::written;
    QString reason{}; // empty when written

    explicit operator bool() const { return kind == Kind::written; }
    bool operator==(const Updated &) const = default;
};

// Reads posts.json, changes the first post of `id` and saves the whole
// file, all under the posts lock. Writes nothing when the file is missing
// or does not decode, holds no such post, or names another recording's
// stem than the folder it was read from; the outcome says which.
using Change = std::function<void(SocialPost &)>;
Updated update(const QString &stem, const QString &id, const QString &workspace, const Change &change);

struct Command
{
    QString executable;
    QStringList arguments;
    QString workingFolder;

    bool operator==(const Command &) const = default;
};

// /usr/bin/nice -n 15 <venv python> <post_image.py> --job <job> --post <id>
// --template <template> --size <size> [--audio-only], in the workspace.
Command imageCommand(const QString &stem, const QString &id, const QString &templateName, const QString &size,
                     bool audioOnly, const QString &workspace);

// Renders the post's picture with the pipeline's script, one at a time
// through PostImageQueue::shared(); `done` gets the outcome on the main
// thread. Refused at once (nothing started) for an unknown template or
// size, or a stem that is not one safe path component. Main thread.
std::variant<PostImageQueue::Ticket, PipelineRunner::Failure>
renderImage(const QString &stem, const QString &id, const QString &templateName, const QString &size, bool audioOnly,
            PostImageQueue::Done done, const QString &workspace);

} // namespace PostsStore
