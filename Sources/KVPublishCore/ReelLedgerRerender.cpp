// Re-render marks and the carrying over of approvals to replacement reels.

#include "ReelLedger.h"

#include "TextOrder.h"

#include <algorithm>

namespace {

// The clip id of a ledger key: its file name without the extension, up to
// the first "_" after any leading ones ("…/B7_pricing-story.mp4" → "B7").
QString clipID(const QString &key)
{
    QString name = key.mid(key.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    const QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

} // namespace

QStringList ReelLedger::rerenderEligible(const QMap<QString, QString> &labelToKey) const
{
    QStringList labels;
    for (auto it = labelToKey.cbegin(); it != labelToKey.cend(); ++it) {
        const ReelEntry e = entry(it.value());
        if (e.review != ReviewState::rejected && !e.hasLivePosts())
            labels.append(it.key());
    }
    std::sort(labels.begin(), labels.end(), [](const QString &a, const QString &b) { return TextOrder::less(a, b); });
    return labels;
}

bool ReelLedger::carryOver(const QString &newKey, const QString &newID, const QString &oldKey, const QDateTime &now)
{
    if (newKey == oldKey)
        return false;
    ReelEntry oldEntry = entry(oldKey);
    ReelEntry newEntry = entry(newKey);
    if (oldEntry.review != ReviewState::approved || newEntry.review != ReviewState::pending)
        return false;
    if (oldEntry.hasLivePosts()) {
        const QString note =
            QStringLiteral("Replaces ") + clipID(oldKey) + QStringLiteral(" which is already scheduled");
        if (newEntry.note == note)
            return false;
        newEntry.note = note;
        reels.insert(newKey, newEntry);
        return true;
    }
    newEntry.review = ReviewState::approved;
    newEntry.reviewedAt = now;
    newEntry.failures = 0;
    newEntry.lastError.reset();
    newEntry.note.reset();
    oldEntry.review = ReviewState::rejected;
    oldEntry.reviewedAt = now;
    oldEntry.note = QStringLiteral("Replaced by ") + newID;
    reels.insert(newKey, newEntry);
    reels.insert(oldKey, oldEntry);
    return true;
}

void ReelLedger::beginRerender(const QStringList &keys, const QDateTime &now)
{
    for (const QString &key : keys)
        reels[key].rerenderingSince = now;
}

void ReelLedger::endRerender(const QStringList &keys, const QDateTime &now, bool finished)
{
    for (const QString &key : keys) {
        const auto it = reels.find(key);
        if (it == reels.end() || !it->rerenderingSince)
            continue;
        it->rerenderingSince.reset();
        if (finished)
            it->rerenderedAt = now;
    }
}

void ReelLedger::releaseStaleRerenders(const QDateTime &now, double maxAgeSeconds)
{
    QStringList stale;
    for (auto it = reels.cbegin(); it != reels.cend(); ++it) {
        if (it->rerenderingSince && double(it->rerenderingSince->msecsTo(now)) / 1000.0 > maxAgeSeconds)
            stale.append(it.key());
    }
    endRerender(stale, now, false);
}
