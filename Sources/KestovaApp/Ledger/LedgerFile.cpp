#include "Ledger/LedgerFile.h"

#include "State/AppState.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace LedgerFile {

namespace {

// The ledger lock this thread holds, so that a nested change is refused
// instead of waiting forever on its own flock.
thread_local bool t_holdsLedgerLock = false;

// The ledger this process last read or wrote, per reels.json, with the
// bytes it came from and the written member of each entry (in key order, or
// none when not yet written). A file with the same bytes is not decoded
// again, and a change encodes only the entries it changed. The whole bytes
// are compared, never a file's times or inode: any writer, by any means,
// is seen.
struct Snapshot
{
    QByteArray bytes;
    ReelLedger ledger;
    QList<QByteArray> members;
};

class SnapshotCache
{
public:
    std::optional<Snapshot> find(const QString &file)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_snapshots.constFind(file);
        if (found == m_snapshots.cend())
            return std::nullopt;
        return *found;
    }
    void store(const QString &file, Snapshot snapshot)
    {
        const std::lock_guard guard(m_mutex);
        // A process works on one state folder; test programs use many.
        if (m_snapshots.size() >= maxFiles && !m_snapshots.contains(file))
            m_snapshots.clear();
        m_snapshots.insert(file, std::move(snapshot));
    }
    void forget(const QString &file)
    {
        const std::lock_guard guard(m_mutex);
        m_snapshots.remove(file);
    }

private:
    static constexpr qsizetype maxFiles = 8;
    std::mutex m_mutex;
    QHash<QString, Snapshot> m_snapshots;
};

SnapshotCache &snapshots()
{
    static SnapshotCache cache;
    return cache;
}

// True when the rest of `input` is exactly `bytes`. Compared chunk by
// chunk: the file is large and usually unchanged.
bool holds(QFile &input, const QByteArray &bytes)
{
    if (input.size() != bytes.size())
        return false;
    constexpr qint64 chunkSize = 64 * 1024;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const qint64 count = input.read(chunk.data(), chunkSize);
        if (count < 0 || count > bytes.size() - offset)
            return false;
        if (count == 0)
            return offset == bytes.size();
        if (std::memcmp(chunk.constData(), bytes.constData() + offset, size_t(count)) != 0)
            return false;
        offset += count;
    }
}

// reels.json read and decoded, or taken from the snapshot of the same bytes
// with the members written for it (`members`, when asked for).
Loaded readThroughSnapshot(const QString &root, QList<QByteArray> *members)
{
    const QString file = path(root);
    if (!QFileInfo::exists(file))
        return {};
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
    if (std::optional<Snapshot> snapshot = snapshots().find(file)) {
        if (holds(input, snapshot->bytes)) {
            if (members)
                *members = std::move(snapshot->members);
            return {.ledger = std::move(snapshot->ledger), .state = Loaded::State::read, .error = {}};
        }
        input.seek(0);
    }
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
    ReelLedger::Decoded decoded = ReelLedger::decode(bytes);
    if (!decoded.ok())
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = decoded.error};
    snapshots().store(file, Snapshot{.bytes = bytes, .ledger = decoded.ledger, .members = {}});
    return {.ledger = std::move(decoded.ledger), .state = Loaded::State::read, .error = {}};
}

// For each entry of `ledger`, in key order, the index of the same entry
// (same key, equal value) in `before`, or -1.
QList<qsizetype> sameEntries(const ReelLedger &ledger, const ReelLedger &before)
{
    QList<qsizetype> same;
    same.reserve(ledger.reels.size());
    auto old = before.reels.cbegin();
    qsizetype oldIndex = 0;
    for (auto it = ledger.reels.cbegin(); it != ledger.reels.cend(); ++it) {
        // Usually the same key: one equality test, no ordering.
        while (old != before.reels.cend() && old.key() != it.key() && old.key() < it.key()) {
            ++old;
            ++oldIndex;
        }
        same.append(old != before.reels.cend() && old.key() == it.key() && *old == *it ? oldIndex : -1);
    }
    return same;
}

// reels.json for a ledger, with the member of each entry and the entries
// encoded anew.
struct Encoded
{
    QByteArray bytes;
    QList<QByteArray> members;
    QList<std::pair<QString, qsizetype>> changed; // keys and indexes of new members
};

// Encodes `ledger`, re-using the members (`members`, in key order, or
// empty) of the entries that `same` finds unchanged.
std::optional<Encoded> encodeReusing(const ReelLedger &ledger, const QList<qsizetype> &same,
                                     const QList<QByteArray> &members)
{
    Encoded encoded;
    encoded.members.reserve(ledger.reels.size());
    qsizetype index = 0;
    for (auto it = ledger.reels.cbegin(); it != ledger.reels.cend(); ++it, ++index) {
        const qsizetype old = same[index];
        if (old >= 0 && old < members.size()) {
            encoded.members.append(members[old]);
            continue;
        }
        std::optional<QByteArray> member = ReelLedger::encodeEntry(it.key(), *it);
        if (!member)
            return std::nullopt;
        encoded.changed.append({it.key(), index});
        encoded.members.append(std::move(*member));
    }
    encoded.bytes = ReelLedger::encodeFile(encoded.members);
    return encoded;
}

// Turns the changed entries of `ledger` into what reading the file back
// gives (dates in UTC and whole seconds, texts as UTF-8 holds them), so that
// the snapshot is exactly the decoded file. False when an entry does not
// read back under its own key.
bool asReadBack(ReelLedger &ledger, const Encoded &encoded)
{
    for (const auto &[key, index] : encoded.changed) {
        const ReelLedger::Decoded one = ReelLedger::decode("{\"reels\" : {\n" + encoded.members[index] + "\n}}");
        if (!one.ok() || one.ledger.reels.size() != 1 || one.ledger.reels.firstKey() != key)
            return false;
        ledger.reels[key] = one.ledger.reels.first();
    }
    return true;
}

QString lockSentence(const QString &lockFile, const QString &errorText)
{
    return QStringLiteral("The review ledger's lock file (%1) can't be locked (%2), so the change was not saved.")
        .arg(lockFile, errorText);
}

} // namespace

QString path(const QString &root)
{
    return root + QStringLiteral("/reels.json");
}

QString lockPath(const QString &root)
{
    return root + QStringLiteral("/reels.lock");
}

Loaded read(const QString &root)
{
    return readThroughSnapshot(root, nullptr);
}

ReelLedger load(const QString &root)
{
    return read(root).ledger;
}

namespace detail {

Session::Session(const QString &root) : m_root(root), m_nested(t_holdsLedgerLock)
{
    Q_ASSERT_X(!m_nested, "LedgerFile::mutate", "a ledger change inside a ledger change");
    if (!m_nested) {
        m_lock = FileLock::lock(lockPath(root));
        t_holdsLedgerLock = m_lock.isHeld();
    }
    Loaded loaded = readThroughSnapshot(root, &m_members);
    m_unreadable = loaded.state == Loaded::State::unreadable;
    m_loaded = std::move(loaded.ledger);
    m_ledger = m_loaded;
}

Session::~Session()
{
    if (m_lock.isHeld())
        t_holdsLedgerLock = false;
}

Outcome Session::finish(bool bodyRefused)
{
    // One walk tells whether anything changed and which entries to encode.
    const bool untouched = m_ledger.reels.isSharedWith(m_loaded.reels);
    const QList<qsizetype> same = bodyRefused || untouched ? QList<qsizetype>() : sameEntries(m_ledger, m_loaded);
    if (bodyRefused || untouched || (m_ledger.reels.size() == m_loaded.reels.size() && !same.contains(-1)))
        return {.kind = Outcome::Kind::unchanged, .sentence = QStringLiteral("Nothing needed saving.")};
    if (!m_lock.isHeld()) {
        return {.kind = Outcome::Kind::refusedLockUnavailable,
                .sentence = lockSentence(lockPath(m_root), m_nested ? QString::fromLocal8Bit(std::strerror(EDEADLK))
                                                                    : m_lock.errorText())};
    }
    if (m_unreadable) {
        return {.kind = Outcome::Kind::refusedUnreadable,
                .sentence =
                    QStringLiteral("The review ledger (reels.json) can't be read, so the change was not saved.")};
    }
    // Members are known only for exactly the entries of m_loaded.
    const QList<QByteArray> members = m_members.size() == m_loaded.reels.size() ? m_members : QList<QByteArray>();
    std::optional<Encoded> encoded = encodeReusing(m_ledger, same, members);
    if (!encoded) {
        return {.kind = Outcome::Kind::writeFailed,
                .sentence = QStringLiteral("The review ledger (reels.json) can't be saved (a date has no written "
                                           "form), so the change was not saved.")};
    }
    const QString file = path(m_root);
    if (const auto error = AppState::writePrivate(encoded->bytes, file)) {
        snapshots().forget(file);
        return {.kind = Outcome::Kind::writeFailed,
                .sentence = QStringLiteral("The review ledger (reels.json) can't be saved (%1), so the change was not "
                                           "saved.")
                                .arg(error->message)};
    }
    if (asReadBack(m_ledger, *encoded)) {
        snapshots().store(
            file, Snapshot{.bytes = encoded->bytes, .ledger = m_ledger, .members = std::move(encoded->members)});
    } else {
        snapshots().forget(file);
    }
    return {.kind = Outcome::Kind::written, .sentence = QStringLiteral("The change was saved.")};
}

} // namespace detail

} // namespace LedgerFile
