#include "Views/RenderedReels.h"

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"

#include <QFileInfo>
#include <QMap>

namespace RenderedReels {

QString title(const QString &file)
{
    const QString name = QFileInfo(file).completeBaseName();
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0 || underscore > 3)
        return name;
    QString rest = name.mid(underscore + 1);
    rest.replace(u'-', u' ');
    if (!rest.isEmpty())
        rest[0] = rest[0].toUpper();
    return name.left(underscore) + QStringLiteral(" · ") + rest;
}

QString reelID(const QString &file)
{
    const QString name = QFileInfo(file).completeBaseName();
    const QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    return parts.isEmpty() ? name : parts.first();
}

QStringList rerenderable(const QStringList &files, const ReviewStore &review)
{
    QMap<QString, QString> keys;
    for (const QString &file : files) {
        const QString id = reelID(file);
        if (!keys.contains(id))
            keys.insert(id, ReviewStore::key(file));
    }
    const QStringList eligible = review.ledger().rerenderEligible(keys);
    QStringList kept;
    for (const QString &file : files) {
        if (eligible.contains(reelID(file)))
            kept.append(file);
    }
    return kept;
}

void sendRerender(const QStringList &files, ReviewStore &review, const QString &stateRoot, const QDateTime &now,
                  const std::function<void(const QStringList &ids)> &rerender)
{
    QStringList ids;
    QStringList keys;
    for (const QString &file : files) {
        keys.append(ReviewStore::key(file));
        const QString id = reelID(file);
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        return;
    LedgerFile::mutate(stateRoot, [&](ReelLedger &ledger) { ledger.beginRerender(keys, now); });
    review.reload();
    if (rerender)
        rerender(ids);
}

} // namespace RenderedReels
