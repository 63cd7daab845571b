#include "Views/Review/DismissedMoments.h"

#include "Views/Review/ProposedReelRules.h"

#include <QJsonArray>

QSet<QString> DismissedMoments::load(const QString &stem, const std::optional<QString> &createdAt) const
{
    const std::optional<QStringList> ids = m_defaults.stringListValue(ProposedReelRules::dismissKey(stem, createdAt));
    return ids ? QSet<QString>(ids->begin(), ids->end()) : QSet<QString>();
}

void DismissedMoments::save(const QString &stem, const std::optional<QString> &createdAt, const QSet<QString> &ids)
{
    QStringList sorted = ids.values();
    sorted.sort();
    m_defaults.setValue(ProposedReelRules::dismissKey(stem, createdAt), QJsonArray::fromStringList(sorted));
}
