#pragma once

#include "Ledger/FileLock.h"

#include "ReelLedger.h"
#include "ReviewError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

// reels.json in the state folder: the one way to read and change the reel
// ledger that the window and the headless scheduler pass share. Every
// change runs under the flock of reels.lock on a freshly read ledger and is
// written back crash-safely only when the value changed.
namespace LedgerFile {

QString path(const QString &root);     // root/reels.json
QString lockPath(const QString &root); // root/reels.lock

struct Loaded
{
    enum class State { missing, read, unreadable };
    ReelLedger ledger; // empty unless `state` is read
    State state = State::missing;
    QString error; // why an existing file does not read
};

// Without a lock; every write replaces the file by a rename, so a reader
// sees one whole version. Creates nothing.
Loaded read(const QString &root);
// The ledger, or an empty one when the file is missing, unreadable or does
// not decode.
ReelLedger load(const QString &root);

// What became of a change, with the sentence a caller can show or log.
struct Outcome
{
    enum class Kind {
        written,
        unchanged,              // nothing to write, or the body refused the change
        refusedUnreadable,      // reels.json exists but does not read: never overwritten
        refusedLockUnavailable, // reels.lock cannot be opened or locked
        writeFailed,
    };
    Kind kind = Kind::unchanged;
    QString sentence;

    bool operator==(const Outcome &) const = default;
};

// The body's result and the outcome. A body may return nothing, any value,
// an optional ReviewError, or a variant of a value and a ReviewError; a
// ReviewError it returns means "refused": nothing is written.
template <typename Result> struct Mutation
{
    Result value;
    Outcome outcome;
};

template <> struct Mutation<void>
{
    Outcome outcome;
};

namespace detail {

template <typename Result> bool refused(const Result &)
{
    return false;
}

inline bool refused(const std::optional<ReviewError> &result)
{
    return result.has_value();
}

template <typename Value> bool refused(const std::variant<Value, ReviewError> &result)
{
    return std::holds_alternative<ReviewError>(result);
}

// reels.json's bytes, and where each entry's member lies in them (in key
// order) when known; otherwise no members.
struct FileBytes
{
    QByteArray bytes;
    QList<MemberSpan> members;
};

// One locked change: the lock and the ledger as read, from construction to
// `finish`; the lock is released on destruction.
class Session
{
public:
    explicit Session(const QString &root);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    ReelLedger &ledger() { return m_ledger; }
    // Writes the ledger when it changed and may be written.
    Outcome finish(bool bodyRefused);

private:
    QString m_root;
    FileLock m_lock;
    bool m_nested = false;
    bool m_unreadable = false;
    ReelLedger m_loaded;
    FileBytes m_file; // reels.json as read
    ReelLedger m_ledger;
    bool m_fromSpare = false; // m_ledger is the cache's spare, not a copy of m_loaded
};

} // namespace detail

// Runs `body` on the current ledger under reels.lock and writes the changed
// ledger back. When reels.json exists but does not read, or reels.lock
// cannot be taken, the body still runs (on an empty or unlocked ledger) but
// a change is refused and nothing is written. A body must not call mutate
// itself: such a nested call is refused (and asserts in debug builds)
// instead of waiting for the lock its own thread holds.
template <typename Body>
auto mutate(const QString &root, Body &&body) -> Mutation<std::invoke_result_t<Body &, ReelLedger &>>
{
    using Result = std::invoke_result_t<Body &, ReelLedger &>;
    detail::Session session(root);
    if constexpr (std::is_void_v<Result>) {
        body(session.ledger());
        return Mutation<void>{session.finish(false)};
    } else {
        Result value = body(session.ledger());
        const bool refused = detail::refused(value);
        return Mutation<Result>{std::move(value), session.finish(refused)};
    }
}

} // namespace LedgerFile
