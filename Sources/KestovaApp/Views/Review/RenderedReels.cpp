#include "Views/Review/RenderedReels.h"

#include "ClipID.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Lifecycle.h"
#include "ReelFile.h"
#include "ReelLedger.h"
#include "Views/Review/ReelCardRules.h"

#include <QMap>

#include <algorithm>

namespace RenderedReels {

QStringList ordered(const QStringList &files, const ReelLedger &ledger)
{
    QStringList kept;
    QStringList rejected;
    for (const QString &file : files) {
        if (ledger.entry(ReviewStore::key(file)).review == ReviewState::rejected)
            rejected.append(file);
        else
            kept.append(file);
    }
    return kept + rejected;
}

QString counts(const QList<Lifecycle> &lifecycles)
{
    const auto pending = std::count_if(lifecycles.begin(), lifecycles.end(), [](const Lifecycle &l) {
        return std::holds_alternative<Lifecycle::Pending>(l.state);
    });
    const auto completed =
        std::count_if(lifecycles.begin(), lifecycles.end(), [](const Lifecycle &l) { return l.isCompleted(); });
    return QStringLiteral("%1 rendered · %2 to review · %3 scheduled or posted")
        .arg(lifecycles.size())
        .arg(pending)
        .arg(completed);
}

std::optional<QString> rerenderBlock(bool offloaded, bool videoMissing, bool busy)
{
    if (offloaded)
        return QStringLiteral("The source video was offloaded, so reels can't be rendered again.");
    if (videoMissing)
        return QStringLiteral("The source video is missing.");
    if (busy)
        return QStringLiteral("Wait for the current run to finish.");
    return std::nullopt;
}

double cardWidth(double availableWidth)
{
    constexpr double gap = 16;
    return std::clamp((availableWidth - 2.5 * gap) / 3.5, 150.0, 230.0);
}

QStringList rerenderable(const QStringList &files, const ReelLedger &ledger)
{
    QMap<QString, QString> idToKey;
    for (const QString &file : files) {
        const QString id = ReelFile::reelID(file);
        if (!idToKey.contains(id))
            idToKey.insert(id, ReviewStore::key(file));
    }
    const QStringList eligible = ledger.rerenderEligible(idToKey);
    QStringList kept;
    for (const QString &file : files) {
        if (eligible.contains(ReelFile::reelID(file)))
            kept.append(file);
    }
    return kept;
}

void sendRerender(const QStringList &files, ReviewStore &review, const Rerender &rerender)
{
    if (files.isEmpty())
        return;
    const QDateTime now = review.now();
    // Decided and marked under one lock: a reel that got a live post since
    // the view last drew is neither marked nor rebuilt under that post.
    std::optional<QString> refusal;
    const auto marked = LedgerFile::mutate(review.stateRoot(), [&](ReelLedger &ledger) {
        const QStringList allowed = rerenderable(files, ledger);
        QStringList keys;
        for (const QString &file : files) {
            if (allowed.contains(file))
                keys.append(ReviewStore::key(file));
            else if (!refusal)
                refusal = ReelCardRules::rerenderHelp(ledger.entry(ReviewStore::key(file)), std::nullopt);
        }
        ledger.beginRerender(keys, now);
        return allowed;
    });
    review.reload();
    if (refusal)
        review.setMessage(refusal);
    const QStringList &allowed = marked.value;
    if (allowed.isEmpty())
        return;
    QStringList ids;
    for (const QString &file : allowed) {
        const QString id = ReelFile::reelID(file);
        if (!ids.contains(id))
            ids.append(id);
    }
    const QStringList taken = rerender ? rerender(ids) : QStringList();
    // Only a finished build of the recording ends a mark; a reel the queue
    // refused would otherwise show "Re-rendering…" and be skipped for hours.
    QStringList left;
    for (const QString &file : allowed) {
        const QString id = ReelFile::reelID(file);
        const bool queued =
            std::any_of(taken.begin(), taken.end(), [&](const QString &t) { return ClipID::same(t, id); });
        if (!queued)
            left.append(ReviewStore::key(file));
    }
    if (left.isEmpty())
        return;
    LedgerFile::mutate(review.stateRoot(), [&](ReelLedger &ledger) { ledger.endRerender(left, review.now(), false); });
    review.reload();
}

} // namespace RenderedReels
