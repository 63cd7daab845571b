#include "Ledger/LedgerFile.h"

#include "State/AppState.h"

#include "SideBySide.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

namespace LedgerFile {

namespace {

using detail::FileBytes;

// The ledger lock this thread holds, so that a nested change is refused
// instead of waiting forever on its own flock.
thread_local bool t_holdsLedgerLock = false;

// The ledger this process last read or wrote, per reels.json, with the
// bytes it came from and where each entry's member lies in them (in key
// order; known for a file this process wrote and for one in the usual
// plain form that another process wrote). A file with the same bytes is
// not decoded again; a file with other bytes has only the stretch decoded
// that differs from them; and a change encodes only the entries it
// changed, copying the others as the file holds them. The whole bytes are
// compared, never a file's times or inode: any writer, by any means, is
// seen.
// The bytes are kept only while their members are known, as only then can
// a writer copy them or a reader decode a changed stretch of them alone;
// otherwise (a file another program wrote, its keys in no order) the file is
// told by its digest, and the ledger is all that is held.
struct Snapshot
{
    FileBytes file;
    ReelLedger ledger;
    QByteArray digest; // when the bytes are not kept
};

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// A second ledger held by no one else, equal to the snapshot's but for the
// entries under `differs`. A change patches it and works on it instead of
// copying every entry of a shared ledger first, and the ledger it replaces
// becomes the next spare.
struct Spare
{
    ReelLedger ledger;
    QStringList differs;
};

class SnapshotCache
{
public:
    struct Cached
    {
        Snapshot snapshot;
        std::optional<Spare> spare;
    };

    std::optional<Snapshot> find(const QString &file)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_cached.constFind(file);
        if (found == m_cached.cend())
            return std::nullopt;
        return found->snapshot;
    }
    void store(const QString &file, Snapshot snapshot, std::optional<Spare> spare = std::nullopt)
    {
        const std::lock_guard guard(m_mutex);
        // A process works on one state folder; test programs use many.
        if (m_cached.size() >= maxFiles && !m_cached.contains(file))
            m_cached.clear();
        if (spare && spare->differs.size() > maxSpareDiffers)
            spare.reset();
        m_cached.insert(file, Cached{.snapshot = std::move(snapshot), .spare = std::move(spare)});
    }
    void forget(const QString &file)
    {
        const std::lock_guard guard(m_mutex);
        m_cached.remove(file);
    }
    // The snapshot whose bytes are `bytes` (shared, not just equal) and its
    // spare, no longer cached, so that their ledgers can be changed in place.
    std::optional<Cached> take(const QString &file, const QByteArray &bytes)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_cached.find(file);
        if (found == m_cached.end() || found->snapshot.file.bytes.constData() != bytes.constData())
            return std::nullopt;
        std::optional<Cached> taken(std::move(*found));
        m_cached.erase(found);
        return taken;
    }
    // The spare of the snapshot whose bytes are `bytes` (shared, not just
    // equal), handed over to one change.
    std::optional<Spare> takeSpare(const QString &file, const QByteArray &bytes)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_cached.find(file);
        if (found == m_cached.end() || !found->spare || found->snapshot.file.bytes.constData() != bytes.constData())
            return std::nullopt;
        return std::exchange(found->spare, std::nullopt);
    }
    // Hands a spare back after a change that changed nothing.
    void keepSpare(const QString &file, const QByteArray &bytes, Spare spare)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_cached.find(file);
        if (found != m_cached.end() && found->snapshot.file.bytes.constData() == bytes.constData())
            found->spare = std::move(spare);
    }

    // Held by one read of `file` from looking it up to storing what it
    // decoded: threads that read the same ledger side by side (the review
    // store's reload, the scheduler's pass, an action) wait for one decode
    // and share its ledger, instead of each decoding the whole file and
    // holding a ledger of its own.
    std::unique_lock<std::mutex> lockReading(const QString &file)
    {
        std::mutex *reading = nullptr;
        {
            const std::lock_guard guard(m_mutex);
            reading = &m_reading[file];
        }
        return std::unique_lock(*reading);
    }

    // Past this many, patching a spare costs about what a copy does.
    static constexpr qsizetype maxSpareDiffers = 256;

private:
    static constexpr qsizetype maxFiles = 8;
    std::mutex m_mutex;
    QHash<QString, Cached> m_cached;
    std::map<QString, std::mutex> m_reading; // one per file ever read, never moved
};

SnapshotCache &snapshots()
{
    static SnapshotCache cache;
    return cache;
}

// True when the bytes of `descriptor`'s file from `from` to `to` are those of
// `bytes`.
bool stretchHolds(int descriptor, const QByteArray &bytes, qsizetype from, qsizetype to)
{
    constexpr qsizetype chunkSize = 256 * 1024;
    const std::unique_ptr<char[]> chunk(new char[chunkSize]);
    for (qsizetype at = from; at < to;) {
        const ssize_t count = ::pread(descriptor, chunk.get(), size_t(std::min(chunkSize, to - at)), off_t(at));
        if (count <= 0 || std::memcmp(chunk.get(), bytes.constData() + at, size_t(count)) != 0)
            return false;
        at += count;
    }
    return true;
}

// True when the file behind `input` holds exactly `bytes`. Reading the file
// back is, after the write, the largest cost of a change to a large ledger:
// a large file is compared in a few stretches side by side.
bool holdsBytes(QFile &input, const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    if (input.size() != size)
        return false;
    const int descriptor = input.handle();
    const qsizetype parts = KVSupport::SideBySide::parts(size, 1024 * 1024);
    std::vector<char> held(size_t(parts), 0);
    KVSupport::SideBySide::run(parts, [&](qsizetype part) {
        held[size_t(part)] = stretchHolds(descriptor, bytes, size * part / parts, size * (part + 1) / parts);
    });
    // Nothing past the end either: the file did not grow while it was read.
    char past = 0;
    return std::all_of(held.cbegin(), held.cend(), [](char one) { return one != 0; }) &&
           ::pread(descriptor, &past, 1, off_t(size)) == 0;
}

// True when the file behind `input` is the one `snapshot` was read from.
bool holds(QFile &input, const Snapshot &snapshot)
{
    if (snapshot.digest.isEmpty())
        return holdsBytes(input, snapshot.file.bytes);
    QCryptographicHash digest(QCryptographicHash::Md5);
    return digest.addData(&input) && input.atEnd() && digest.result() == snapshot.digest;
}

// How many leading bytes two texts share, compared a block at a time.
qsizetype sharedStart(QByteArrayView a, QByteArrayView b)
{
    constexpr qsizetype block = 4096;
    const qsizetype length = std::min(a.size(), b.size());
    qsizetype at = 0;
    while (at + block <= length && std::memcmp(a.data() + at, b.data() + at, block) == 0)
        at += block;
    while (at < length && a[at] == b[at])
        ++at;
    return at;
}

// How many trailing bytes two texts share, at most `limit`.
qsizetype sharedEnd(QByteArrayView a, QByteArrayView b, qsizetype limit)
{
    constexpr qsizetype block = 4096;
    const char *const aEnd = a.data() + a.size();
    const char *const bEnd = b.data() + b.size();
    qsizetype at = 0;
    while (at + block <= limit && std::memcmp(aEnd - at - block, bEnd - at - block, block) == 0)
        at += block;
    while (at < limit && aEnd[-at - 1] == bEnd[-at - 1])
        ++at;
    return at;
}

// The members of a stretch of the "reels" object's inside, with their places
// in it, as `ReelLedger::decode` reads them in a file of the usual plain
// form: whole members in ascending key order, the commas between them, and
// one before the first when `memberBefore` and after the last when
// `memberAfter` (the members around the stretch). None when the stretch is
// anything else.
std::optional<ReelLedger::Decoded> decodeStretch(QByteArray stretch, bool memberBefore, bool memberAfter)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    // The commas to the members around become line breaks, so that the
    // places stay and a member's indent starts after them as it does after
    // a comma; with no member between, one comma separates those two.
    qsizetype head = 0;
    while (head < stretch.size() && isSpace(stretch[head]))
        ++head;
    if (memberBefore) {
        if (head == stretch.size() || stretch[head] != ',')
            return std::nullopt;
        stretch[head] = '\n';
    }
    qsizetype tail = stretch.size();
    while (tail > 0 && isSpace(stretch[tail - 1]))
        --tail;
    if (memberAfter && tail > 0) {
        if (stretch[tail - 1] != ',')
            return std::nullopt;
        stretch[tail - 1] = '\n';
        if (stretch.trimmed().isEmpty()) // a comma with no member before it
            return std::nullopt;
    }
    static constexpr QByteArrayView opening = "{\"reels\":{";
    ReelLedger::Decoded decoded = ReelLedger::decode(opening.toByteArray() + stretch + "}}");
    // Members not known: not the plain form, or not in key order.
    if (!decoded.ok() || decoded.members.size() != decoded.ledger.reels.size())
        return std::nullopt;
    // Around and between the members only spaces and one comma each: the
    // stretch neither closes the reels nor holds anything else.
    qsizetype at = 0;
    for (qsizetype index = 0; index <= decoded.members.size(); ++index) {
        const bool inner = index > 0 && index < decoded.members.size();
        const qsizetype next =
            index < decoded.members.size() ? decoded.members[index].offset - opening.size() : stretch.size();
        if (next < at)
            return std::nullopt;
        const QByteArrayView gap = QByteArrayView(stretch).sliced(at, next - at);
        if (std::count(gap.begin(), gap.end(), ',') != (inner ? 1 : 0) ||
            !std::all_of(gap.begin(), gap.end(), [&](char c) { return c == ',' || isSpace(c); }))
            return std::nullopt;
        if (index < decoded.members.size()) {
            decoded.members[index].offset -= opening.size();
            at = decoded.members[index].offset + decoded.members[index].size;
        }
    }
    return decoded;
}

// A file that another writer changed since the snapshot, with the keys of
// the entries that stretch held before and holds now.
struct Reread
{
    FileBytes file;
    QStringList differs;
};

// Reads `bytes` as `ReelLedger::decode` would, decoding only the stretch of
// whole members between what they share with the snapshot's bytes at the
// start and at the end; the entries around it are the snapshot's, which
// `snapshot.ledger` becomes on success. None when the snapshot's members
// are not known, or the stretch is not whole members in the usual plain
// form and in key order with those around it: the whole file is decoded
// then.
std::optional<Reread> reread(Snapshot &snapshot, const QByteArray &bytes)
{
    const QList<MemberSpan> &members = snapshot.file.members;
    const qsizetype count = members.size();
    QMap<QString, ReelEntry> &reels = snapshot.ledger.reels;
    if (count == 0 || count != reels.size())
        return std::nullopt;
    const QByteArrayView before(snapshot.file.bytes);
    const qsizetype start = sharedStart(before, bytes);
    const qsizetype end = sharedEnd(before, bytes, std::min(before.size(), bytes.size()) - start);
    const qsizetype shift = bytes.size() - before.size();
    const auto endOf = [](MemberSpan span) { return span.offset + span.size; };
    // The members wholly in the shared start, and the first wholly in the
    // shared end.
    const qsizetype first =
        std::partition_point(members.cbegin(), members.cend(), [&](MemberSpan span) { return endOf(span) <= start; }) -
        members.cbegin();
    const qsizetype last = std::partition_point(members.cbegin() + first, members.cend(),
                                                [&](MemberSpan span) { return span.offset < before.size() - end; }) -
                           members.cbegin();
    // The stretch runs from the member before it, or the "{" of the reels,
    // to the member after it, or their "}".
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    qsizetype from = first > 0 ? endOf(members[first - 1]) : members[0].offset;
    if (first == 0) {
        while (from > 0 && isSpace(before[from - 1]))
            --from;
        if (from == 0 || before[from - 1] != '{')
            return std::nullopt;
    }
    qsizetype to = last < count ? members[last].offset : endOf(members[count - 1]);
    if (last == count) {
        while (to < before.size() && isSpace(before[to]))
            ++to;
        if (to == before.size() || before[to] != '}')
            return std::nullopt;
    }
    // A stretch of most of the file costs more this way than decoding all.
    if (from > start || to < before.size() - end || to + shift < from || last - first > count / 2)
        return std::nullopt;
    std::optional<ReelLedger::Decoded> stretch =
        decodeStretch(bytes.sliced(from, to + shift - from), first > 0, last < count);
    if (!stretch)
        return std::nullopt;

    // The snapshot's entries from `first` up to `last`, walked to from the
    // nearer end.
    auto gone = first <= count / 2 ? std::next(reels.cbegin(), first) : std::prev(reels.cend(), count - first);
    const auto kept = std::next(gone, last - first);
    const QMap<QString, ReelEntry> &decoded = stretch->ledger.reels;
    if (!decoded.isEmpty() && ((gone != reels.cbegin() && !(std::prev(gone).key() < decoded.firstKey())) ||
                               (kept != reels.cend() && !(decoded.lastKey() < kept.key()))))
        return std::nullopt;

    Reread result;
    for (auto it = gone; it != kept; ++it)
        result.differs.append(it.key());
    result.differs.append(decoded.keys());
    reels.erase(gone, kept);
    for (auto it = decoded.cbegin(); it != decoded.cend(); ++it)
        reels.insert(it.key(), *it);

    QList<MemberSpan> &spans = result.file.members;
    spans.reserve(count - (last - first) + stretch->members.size());
    spans.append(members.sliced(0, first));
    for (const MemberSpan span : std::as_const(stretch->members))
        spans.append(MemberSpan{.offset = span.offset + from, .size = span.size});
    for (qsizetype index = last; index < count; ++index)
        spans.append(MemberSpan{.offset = members[index].offset + shift, .size = members[index].size});
    result.file.bytes = bytes;
    return result;
}

// reels.json read and decoded, or taken from the snapshot of the same bytes
// or of the bytes another writer changed (with the bytes and their members
// in `written`, when asked for). `spare`, when given, gets the snapshot's
// spare for one change.
Loaded readThroughSnapshot(const QString &root, FileBytes *written, std::optional<Spare> *spare = nullptr)
{
    const QString file = path(root);
    if (!QFileInfo::exists(file))
        return {};
    const std::unique_lock reading = snapshots().lockReading(file);
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
    QByteArray cachedBytes;
    if (std::optional<Snapshot> snapshot = snapshots().find(file)) {
        if (holds(input, *snapshot)) {
            if (spare)
                *spare = snapshots().takeSpare(file, snapshot->file.bytes);
            if (written)
                *written = std::move(snapshot->file);
            return {.ledger = std::move(snapshot->ledger), .state = Loaded::State::read, .error = {}};
        }
        input.seek(0);
        cachedBytes = snapshot->file.bytes;
    } // this copy of the cached ledger is gone: it can be changed in place
    // Without bytes to compare a changed file with, it is decoded as it is
    // read, holding only the stretch being read unless its members are known.
    if (cachedBytes.isNull()) {
        QCryptographicHash digest(QCryptographicHash::Md5);
        const ReelLedger::Source source = [&input, &digest](char *to, qsizetype most) {
            const qint64 count = input.read(to, most);
            if (count > 0)
                digest.addData(QByteArrayView(to, count));
            return qsizetype(count);
        };
        if (std::optional<ReelLedger::Streamed> streamed = ReelLedger::decode(source, input.size())) {
            ReelLedger::Decoded &decoded = streamed->decoded;
            FileBytes read{.bytes = std::move(streamed->bytes), .members = std::move(decoded.members)};
            if (written)
                *written = read;
            const QByteArray told = read.bytes.isNull() ? digest.result() : QByteArray();
            snapshots().store(file, Snapshot{.file = std::move(read), .ledger = decoded.ledger, .digest = told});
            return {.ledger = std::move(decoded.ledger), .state = Loaded::State::read, .error = {}};
        }
        if (input.error() != QFileDevice::NoError)
            return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
        input.seek(0);
    }
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
    if (std::optional<SnapshotCache::Cached> cached =
            cachedBytes.isNull() ? std::nullopt : snapshots().take(file, cachedBytes)) {
        if (std::optional<Reread> changed = reread(cached->snapshot, bytes)) {
            // The spare differs from the new snapshot where it did from the
            // old one, and where the other writer changed it.
            if (cached->spare)
                cached->spare->differs.append(changed->differs);
            if (cached->spare && cached->spare->differs.size() > SnapshotCache::maxSpareDiffers)
                cached->spare.reset();
            if (written)
                *written = changed->file;
            if (spare)
                *spare = std::exchange(cached->spare, std::nullopt);
            Loaded loaded{.ledger = cached->snapshot.ledger, .state = Loaded::State::read, .error = {}};
            snapshots().store(
                file,
                Snapshot{.file = std::move(changed->file), .ledger = std::move(cached->snapshot.ledger), .digest = {}},
                std::move(cached->spare));
            return loaded;
        }
    }
    ReelLedger::Decoded decoded = ReelLedger::decode(bytes);
    if (!decoded.ok())
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = decoded.error};
    const bool kept = !decoded.members.isEmpty() || decoded.ledger.reels.isEmpty();
    FileBytes read{.bytes = kept ? bytes : QByteArray(), .members = std::move(decoded.members)};
    if (written)
        *written = read;
    snapshots().store(
        file,
        Snapshot{.file = std::move(read), .ledger = decoded.ledger, .digest = kept ? QByteArray() : digestOf(bytes)});
    return {.ledger = std::move(decoded.ledger), .state = Loaded::State::read, .error = {}};
}

// How a changed ledger differs from the one it was read as.
struct Comparison
{
    QList<qsizetype> same; // per entry, in key order: the index of the equal entry before, or -1
    QStringList differs;   // keys added, changed or removed
    QStringList fresh;     // keys added or changed, in key order: the entries with no equal one before
};

using Entries = QMap<QString, ReelEntry>;

// Compares the entries of [from, to) with those of [oldFrom, oldTo), the
// first of which has the index `oldIndex` in its ledger.
void compareRange(Comparison &comparison, Entries::const_iterator from, Entries::const_iterator to,
                  Entries::const_iterator oldFrom, Entries::const_iterator oldTo, qsizetype oldIndex)
{
    auto old = oldFrom;
    const auto skipOld = [&] {
        ++old;
        ++oldIndex;
    };
    for (auto it = from; it != to; ++it) {
        // Usually the same key: one equality test, no ordering.
        while (old != oldTo && old.key() != it.key() && old.key() < it.key()) {
            comparison.differs.append(old.key());
            skipOld();
        }
        const bool sameKey = old != oldTo && old.key() == it.key();
        const bool same = sameKey && *old == *it;
        comparison.same.append(same ? oldIndex : -1);
        if (!same) {
            comparison.differs.append(it.key());
            comparison.fresh.append(it.key());
        }
        if (sameKey)
            skipOld();
    }
    for (; old != oldTo; skipOld())
        comparison.differs.append(old.key());
}

// The key and entry of one member, as they read back.
std::optional<std::pair<QString, ReelEntry>> decodeMember(QByteArrayView member)
{
    const ReelLedger::Decoded one = ReelLedger::decode("{\"reels\" : {\n" + member.toByteArray() + "\n}}");
    if (!one.ok() || one.ledger.reels.size() != 1)
        return std::nullopt;
    return std::pair{one.ledger.reels.firstKey(), one.ledger.reels.first()};
}

// The keys at which the parts of a large ledger's comparison begin: entries
// of `before` at even steps, read from the members of `file`. Empty for one
// part.
QStringList partStarts(const ReelLedger &before, const FileBytes &file)
{
    const qsizetype count = before.reels.size();
    if (file.members.size() != count)
        return {};
    const qsizetype parts = KVSupport::SideBySide::parts(count, 4096);
    QStringList starts;
    for (qsizetype part = 1; part < parts; ++part) {
        const qsizetype index = count * part / parts;
        const MemberSpan span = file.members[index];
        const auto member = decodeMember(QByteArrayView(file.bytes).sliced(span.offset, span.size));
        // The members hold the entries in key order, one each, so the member
        // at an index is the entry there, as `compareRange` counts; a key the
        // ledger lacks says they don't.
        if (!member || !before.reels.contains(member->first))
            return {};
        starts.append(member->first);
    }
    return starts;
}

// How `ledger` differs from `before`, the ledger read from `file`. A large
// ledger is compared in parts side by side: walking two maps of a hundred
// thousand entries is bound by memory, not by the comparing.
Comparison compare(const ReelLedger &ledger, const ReelLedger &before, const FileBytes &file)
{
    const QStringList starts = partStarts(before, file);
    const qsizetype parts = starts.size() + 1;
    const Entries &entries = ledger.reels;
    const Entries &oldEntries = before.reels;
    std::vector<Comparison> pieces(static_cast<size_t>(parts));
    KVSupport::SideBySide::run(parts, [&](qsizetype part) {
        const auto bound = [&starts, parts, part](const Entries &map, qsizetype at) {
            if (at == 0)
                return map.cbegin();
            return at == parts ? map.cend() : map.lowerBound(starts[at - 1]);
        };
        Comparison &piece = pieces[size_t(part)];
        piece.same.reserve(oldEntries.size() / parts + 16);
        compareRange(piece, bound(entries, part), bound(entries, part + 1), bound(oldEntries, part),
                     bound(oldEntries, part + 1), oldEntries.size() * part / parts);
    });
    Comparison comparison = std::move(pieces.front());
    comparison.same.reserve(entries.size());
    for (size_t part = 1; part < pieces.size(); ++part) {
        comparison.same.append(pieces[part].same);
        comparison.differs.append(pieces[part].differs);
        comparison.fresh.append(pieces[part].fresh);
    }
    return comparison;
}

// reels.json for a ledger: its bytes, where each member lies in them, and
// the entries encoded anew.
struct Encoded
{
    FileBytes file;
    QList<std::pair<QString, qsizetype>> changed; // keys and indexes of new members
};

// Encodes `ledger`, copying from `before` the members of the entries that
// `comparison` finds unchanged: each run of them that lies in one piece in
// `before` is copied at once.
std::optional<Encoded> encodeReusing(const ReelLedger &ledger, const Comparison &comparison, const FileBytes &before)
{
    Encoded encoded;
    encoded.file.members.reserve(ledger.reels.size());
    ReelLedger::FileBuilder file(before.bytes.size() + 4096);
    const QByteArrayView beforeBytes(before.bytes);
    const QList<qsizetype> &same = comparison.same;
    const qsizetype known = before.members.size();
    const auto follows = [&before, &beforeBytes](qsizetype member) {
        const MemberSpan previous = before.members[member - 1];
        const qsizetype gap = previous.offset + previous.size;
        return beforeBytes.sliced(gap, before.members[member].offset - gap) == ReelLedger::FileBuilder::separator;
    };
    // Without the members before, every entry is encoded anew.
    const QStringList every = known > 0 ? QStringList() : ledger.reels.keys();
    auto fresh = (known > 0 ? comparison.fresh : every).cbegin();
    for (qsizetype index = 0; index < same.size();) {
        const qsizetype old = same[index];
        if (old >= 0 && old < known) {
            qsizetype end = index + 1;
            while (end < same.size() && same[end] == old + (end - index) && same[end] < known && follows(same[end]))
                ++end;
            const MemberSpan first = before.members[old];
            const MemberSpan last = before.members[old + (end - index) - 1];
            const qsizetype start =
                file.append(beforeBytes.sliced(first.offset, last.offset + last.size - first.offset)).offset;
            for (qsizetype member = old; member < old + (end - index); ++member) {
                const MemberSpan span = before.members[member];
                encoded.file.members.append({.offset = start + span.offset - first.offset, .size = span.size});
            }
            index = end;
            continue;
        }
        const QString &key = *fresh++;
        const std::optional<QByteArray> member = ReelLedger::encodeEntry(key, ledger.reels.value(key));
        if (!member)
            return std::nullopt;
        encoded.changed.append({key, index});
        encoded.file.members.append(file.append(*member));
        ++index;
    }
    encoded.file.bytes = std::move(file).finish();
    return encoded;
}

// Turns the changed entries of `ledger` into what reading the file back
// gives (dates in UTC and whole seconds, texts as UTF-8 holds them), so that
// the snapshot is exactly the decoded file. False when an entry does not
// read back under its own key.
bool asReadBack(ReelLedger &ledger, const Encoded &encoded)
{
    for (const auto &[key, index] : encoded.changed) {
        const MemberSpan span = encoded.file.members[index];
        auto member = decodeMember(QByteArrayView(encoded.file.bytes).sliced(span.offset, span.size));
        if (!member || member->first != key)
            return false;
        ledger.reels[key] = std::move(member->second);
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
    std::optional<Spare> spare;
    Loaded loaded = readThroughSnapshot(root, &m_file, m_lock.isHeld() ? &spare : nullptr);
    m_unreadable = loaded.state == Loaded::State::unreadable;
    m_loaded = std::move(loaded.ledger);
    m_fromSpare = spare.has_value();
    if (!spare) {
        m_ledger = m_loaded; // copied when the body first changes it
        return;
    }
    for (const QString &key : std::as_const(spare->differs)) {
        const auto found = m_loaded.reels.constFind(key);
        if (found == m_loaded.reels.cend())
            spare->ledger.reels.remove(key);
        else
            spare->ledger.reels.insert(key, *found);
    }
    m_ledger = std::move(spare->ledger);
}

Session::~Session()
{
    if (m_lock.isHeld())
        t_holdsLedgerLock = false;
}

Outcome Session::finish(bool bodyRefused)
{
    const Outcome unchanged{.kind = Outcome::Kind::unchanged, .sentence = QStringLiteral("Nothing needed saving.")};
    if (bodyRefused || m_ledger.reels.isSharedWith(m_loaded.reels))
        return unchanged;
    // One walk tells whether anything changed and which entries to encode.
    Comparison comparison = compare(m_ledger, m_loaded, m_file);
    if (comparison.differs.isEmpty()) {
        if (m_fromSpare)
            snapshots().keepSpare(path(m_root), m_file.bytes, Spare{.ledger = std::move(m_ledger), .differs = {}});
        return unchanged;
    }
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
    if (m_file.members.size() != m_loaded.reels.size())
        m_file.members.clear();
    std::optional<Encoded> encoded = encodeReusing(m_ledger, comparison, m_file);
    if (!encoded) {
        return {.kind = Outcome::Kind::writeFailed,
                .sentence = QStringLiteral("The review ledger (reels.json) can't be saved (a date has no written "
                                           "form), so the change was not saved.")};
    }
    const QString file = path(m_root);
    if (const auto error = AppState::writePrivate(encoded->file.bytes, file)) {
        snapshots().forget(file);
        return {.kind = Outcome::Kind::writeFailed,
                .sentence = QStringLiteral("The review ledger (reels.json) can't be saved (%1), so the change was not "
                                           "saved.")
                                .arg(error->message)};
    }
    if (asReadBack(m_ledger, *encoded)) {
        // The ledger as read becomes the spare once the snapshot no longer
        // holds it.
        snapshots().store(file, Snapshot{.file = std::move(encoded->file), .ledger = m_ledger, .digest = {}},
                          Spare{.ledger = std::exchange(m_loaded, {}), .differs = std::move(comparison.differs)});
    } else {
        snapshots().forget(file);
    }
    return {.kind = Outcome::Kind::written, .sentence = QStringLiteral("The change was saved.")};
}

} // namespace detail

} // namespace LedgerFile
