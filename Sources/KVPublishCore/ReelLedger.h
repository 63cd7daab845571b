#pragma once

#include "Lifecycle.h"
#include "ReelEntry.h"
#include "ReviewError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The review and posting state of every rendered reel and every text or
// image post, keyed by ledger key (reels.json in the state folder). A plain
// value: callers change their own copy inside a locked ledger change.
struct ReelLedger
{
    QMap<QString, ReelEntry> reels{};

    // From this many scheduling failures on, an approved entry gets no new
    // drafts and shows as failed.
    static constexpr qint64 maxFailures = 3;

    bool operator==(const ReelLedger &) const = default;

    // "<stem>/<file>", joined as they are.
    static QString key(const QString &stem, const QString &file);

    // --- Review transitions and queries ---------------------------------

    // The stored entry, or a default (pending) one that is not stored.
    ReelEntry entry(const QString &key) const;

    void approve(const QString &key, const QDateTime &now);
    // Refused while the item has a live post.
    std::optional<ReviewError> reject(const QString &key, const QDateTime &now);
    // Back to pending; refused for a pending item, then for a live one.
    std::optional<ReviewError> undo(const QString &key);
    // Drops failed posts and approves again; a key without an entry stays so.
    void retry(const QString &key);
    // One more failed attempt, with what failed; a key without an entry stays so.
    void countFailure(const QString &key, const QString &error);

    // `now` is taken for callers' symmetry; the state does not depend on it.
    Lifecycle lifecycle(const QString &key, const QStringList &channels, const QDateTime &now) const;
    // The target channels that still need a Buffer draft, in `channels` order.
    QStringList channelsNeeding(const QString &key, const QStringList &channels) const;
    // Keys that need drafts, oldest approval first, then by key.
    QStringList waiting(const QStringList &channels) const;
    // Keys that still wait for a draft on a target channel, same order: those
    // of waiting(), and those that a failed post holds back from new drafts
    // until the user has looked, while a target channel has no post yet.
    QStringList waitingOrHeld(const QStringList &channels) const;
    // Approved keys (not re-rendering) with a draft on `channel`, same order.
    QStringList drafts(const QString &channel) const;
    // Rejected, or approved and scheduled or posted on every target channel.
    bool isHandled(const QString &key, const QStringList &channels) const;

    // --- Re-renders and replacements (ReelLedgerRerender.cpp) ------------

    // The labels whose reel may be made again (not rejected, nothing live in
    // Buffer), in text order.
    QStringList rerenderEligible(const QMap<QString, QString> &labelToKey) const;
    // Moves the approval of the reel `oldKey` to its replacement `newKey`,
    // or notes on the replacement that the old reel is already live. True
    // when the ledger changed.
    bool carryOver(const QString &newKey, const QString &newID, const QString &oldKey, const QDateTime &now);
    void beginRerender(const QStringList &keys, const QDateTime &now);
    void endRerender(const QStringList &keys, const QDateTime &now, bool finished);
    // Ends, unfinished, every mark more than `maxAgeSeconds` old.
    void releaseStaleRerenders(const QDateTime &now, double maxAgeSeconds);

    // --- reels.json (ReelLedgerCoding.cpp) --------------------------------

    struct Decoded;
    // Strict: one missing or ill-typed value fails the whole file, a null
    // optional reads as absent, unknown keys are ignored, dates are
    // whole-second internet date-times.
    static Decoded decode(const QByteArray &bytes);
    // Reads as `decode` does a file of the usual plain form from `source`,
    // which fills up to `most` bytes at `to` and returns how many (0 at the
    // end, less than 0 on an error), a stretch at a time: the whole file is
    // held only while its members' places can serve a writer. None when the
    // file is in another form or the source failed: decode the whole file
    // then. `size`: the file's size, to allocate once.
    using Source = std::function<qsizetype(char *to, qsizetype most)>;
    struct Streamed;
    static std::optional<Streamed> decode(const Source &source, qsizetype size);
    // Pretty-printed, keys sorted, "/" escaped, dates in UTC without a
    // fraction, absent optionals left out. None when a date has no such form
    // (invalid, or outside the years 1–9999): writing it would leave a file
    // that no longer reads.
    std::optional<QByteArray> encode() const;
    // One entry's member of the "reels" object exactly as `encode` writes
    // it, indented, without a separator; none when one of its dates has no
    // written form. With a `FileBuilder`, a writer can copy the members of
    // unchanged entries from the file it wrote last and encode only the
    // changed ones.
    static std::optional<QByteArray> encodeEntry(const QString &key, const ReelEntry &entry);
    class FileBuilder;
};

// Where one member lies in the bytes of a file.
struct MemberSpan
{
    qsizetype offset = 0;
    qsizetype size = 0;
};

// reels.json assembled from the members of its entries, appended in key
// order.
class ReelLedger::FileBuilder
{
public:
    // `expectedSize`: about how large the file will be, to allocate once.
    explicit FileBuilder(qsizetype expectedSize = 0);
    // Where the member lies in the finished file.
    MemberSpan append(QByteArrayView member);
    QByteArray finish() &&;

    // What lies between two members.
    static constexpr QByteArrayView separator = ",\n";

private:
    QByteArray m_out;
    bool m_empty = true;
};

struct ReelLedger::Decoded
{
    ReelLedger ledger;
    QString error; // which key failed and why; empty when the bytes decoded
    // Where each entry's member lies in the bytes, in key order, when the
    // file is in the usual plain form; otherwise empty. A writer copies the
    // members of entries it did not change instead of encoding them again.
    QList<MemberSpan> members{};
    bool ok() const { return error.isEmpty(); }
};

struct ReelLedger::Streamed
{
    Decoded decoded;
    QByteArray bytes; // the file's bytes when `decoded.members` are known; otherwise none
};
