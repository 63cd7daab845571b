#pragma once

#include "ContentIdeas.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The content filter bar of a recording's detail pane: the chips "All",
// "Reels" and "Posts" with their counts, the chosen filter and the line of
// ready content. The pane sets the counts and the line and listens to
// `filterPicked`. Main thread.
class ContentFilterModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filter READ filterText NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chipList NOTIFY changed)
    Q_PROPERTY(QString readyLine READ readyLineText NOTIFY changed)

public:
    struct Chip
    {
        ContentIdeas::Filter filter = ContentIdeas::Filter::All;
        QString label{};
        int count = 0;
        bool selected = false;

        bool operator==(const Chip &) const = default;
    };

    // One chip per filter in order; a filter missing from `counts` shows 0.
    static QList<Chip> chips(const QMap<ContentIdeas::Filter, int> &counts, ContentIdeas::Filter selected);

    explicit ContentFilterModel(QObject *parent = nullptr);

    ContentIdeas::Filter filter() const { return m_filter; }
    void setFilter(ContentIdeas::Filter filter);
    void setCounts(const QMap<ContentIdeas::Filter, int> &counts);
    void setReadyLine(const std::optional<QString> &line);

    QString filterText() const { return ContentIdeas::rawValue(m_filter); }
    QVariantList chipList() const;
    QString readyLineText() const { return m_readyLine.value_or(QString()); }

    // A chip was pressed: sets the filter (also when it is already chosen).
    Q_INVOKABLE void pick(const QString &filter);

Q_SIGNALS:
    void changed();
    void filterPicked(ContentIdeas::Filter filter);

private:
    ContentIdeas::Filter m_filter = ContentIdeas::Filter::All;
    QMap<ContentIdeas::Filter, int> m_counts;
    std::optional<QString> m_readyLine;
};
