#include "Views/Recording/ContentFilterModel.h"

QList<ContentFilterModel::Chip> ContentFilterModel::chips(const QMap<ContentIdeas::Filter, int> &counts,
                                                          ContentIdeas::Filter selected)
{
    QList<Chip> list;
    for (const ContentIdeas::Filter filter : ContentIdeas::allFilters)
        list.append({filter, ContentIdeas::label(filter), counts.value(filter, 0), filter == selected});
    return list;
}

ContentFilterModel::ContentFilterModel(QObject *parent) : QObject(parent) {}

void ContentFilterModel::setFilter(ContentIdeas::Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

void ContentFilterModel::setCounts(const QMap<ContentIdeas::Filter, int> &counts)
{
    if (m_counts == counts)
        return;
    m_counts = counts;
    Q_EMIT changed();
}

void ContentFilterModel::setReadyLine(const std::optional<QString> &line)
{
    if (m_readyLine == line)
        return;
    m_readyLine = line;
    Q_EMIT changed();
}

QVariantList ContentFilterModel::chipList() const
{
    QVariantList list;
    for (const Chip &chip : chips(m_counts, m_filter)) {
        list.append(QVariantMap{{QStringLiteral("filter"), ContentIdeas::rawValue(chip.filter)},
                                {QStringLiteral("label"), chip.label},
                                {QStringLiteral("count"), chip.count},
                                {QStringLiteral("selected"), chip.selected}});
    }
    return list;
}

void ContentFilterModel::pick(const QString &filter)
{
    for (const ContentIdeas::Filter candidate : ContentIdeas::allFilters) {
        if (ContentIdeas::rawValue(candidate) == filter) {
            setFilter(candidate);
            Q_EMIT filterPicked(candidate);
            return;
        }
    }
}
