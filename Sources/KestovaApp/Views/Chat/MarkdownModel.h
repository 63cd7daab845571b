#pragma once

#include "Markdown.h"

#include <QAbstractListModel>
#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The blocks of one Markdown text as the Markdown view draws them, one row
// per block: inline Markdown turned into escaped rich text, headings of
// level 4 and more and every table header upper-cased as typed, list
// markers numbered from 1, and each table in the form its width allows (a
// grid of at most 3 columns from 520 wide, else one card per row) with its
// grid's column widths. Parsed when the text changes; a change of width
// only touches the tables. Main thread.
class MarkdownModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY stylingChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY stylingChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "heading", "paragraph", "bullets", "numbered", "table", "code", "rule"
        LevelRole,                   // heading
        RichTextRole,                // heading, paragraph
        PlainTextRole,               // code: verbatim
        ItemsRole,                   // bullets, numbered: rich text per item
        MarkersRole,                 // bullets, numbered: "•" or "1.", "2.", …
        TableFormRole,               // "grid" or "cards"
        HeaderRole,                  // table: the header cells upper-cased, plain
        RowsRole,                    // table, grid: rows of rich-text cells
        ColumnsRole,                 // table, grid: {"flexible", "width"} per column
        CardsRole,                   // table, cards: {"title", "details": [{"label", "text"}]} per row
    };

    static constexpr qreal gridMinimumWidth = 520;
    static constexpr qsizetype gridMaximumColumns = 3;

    // One grid column: fixed at `width`, or flexible from `width` on.
    struct Column
    {
        bool flexible = false;
        qreal width = 0;

        bool operator==(const Column &) const = default;
    };
    // One card of the stacked form: the title (the row's first two cells
    // that are not empty, joined by " · ") and its detail lines (header
    // label and cell) for the other cells that are not empty.
    struct Card
    {
        QString title{};
        QList<std::pair<QString, QString>> details{};

        bool operator==(const Card &) const = default;
    };

    explicit MarkdownModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);
    QColor codeBackground() const { return m_codeBackground; }
    void setCodeBackground(const QColor &color);

    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

    // The grid when the table has at most 3 columns and the view is at
    // least 520 wide (never while it is still unmeasured, 0).
    static bool showsGrid(const MarkdownBlock &table, qreal width);
    // Per column, the longest cell (header included) in characters, markup
    // counted: over 6 flexible from 60, else fixed at 10 + max(18, 9 × it).
    static QList<Column> columns(const MarkdownBlock &table);
    static QList<Card> cards(const MarkdownBlock &table);

    // Rich text of a block's inline Markdown: every character escaped (so
    // "<b>" and "&" show as typed), white space and line breaks kept, links
    // live only for http, https and mailto.
    QString richText(const QString &markdown) const;

    // Opens an http, https or mailto link; anything else is ignored.
    Q_INVOKABLE static void openLink(const QString &link);

Q_SIGNALS:
    void textChanged();
    void widthChanged();
    void stylingChanged();

private:
    QVariant tableData(const MarkdownBlock &block, int role) const;

    QString m_text;
    qreal m_width = 0;
    QColor m_linkColor{QStringLiteral("#d4af5f")};
    QColor m_codeBackground{QStringLiteral("#2a2724")};
    QList<MarkdownBlock> m_blocks;
};
