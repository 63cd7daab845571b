#include "Views/Chat/MarkdownModel.h"

#include "Graphemes.h"
#include "MarkdownInline.h"
#include "State/DesktopOpener.h"

#include <QUrl>

namespace {

QString kindName(MarkdownBlock::Kind kind)
{
    switch (kind) {
    case MarkdownBlock::Kind::Heading:
        return QStringLiteral("heading");
    case MarkdownBlock::Kind::Paragraph:
        return QStringLiteral("paragraph");
    case MarkdownBlock::Kind::Bullets:
        return QStringLiteral("bullets");
    case MarkdownBlock::Kind::Numbered:
        return QStringLiteral("numbered");
    case MarkdownBlock::Kind::Table:
        return QStringLiteral("table");
    case MarkdownBlock::Kind::Code:
        return QStringLiteral("code");
    case MarkdownBlock::Kind::Rule:
        return QStringLiteral("rule");
    }
    return {};
}

// Text shown as typed in rich text: escaped, its blanks and line breaks kept.
QString plainSpan(const QString &text)
{
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

} // namespace

MarkdownModel::MarkdownModel(QObject *parent) : QAbstractListModel(parent) {}

int MarkdownModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QHash<int, QByteArray> MarkdownModel::roleNames() const
{
    return {{KindRole, "kind"},   {LevelRole, "level"},     {RichTextRole, "richText"},   {PlainTextRole, "plainText"},
            {ItemsRole, "items"}, {MarkersRole, "markers"}, {TableFormRole, "tableForm"}, {HeaderRole, "header"},
            {RowsRole, "rows"},   {ColumnsRole, "columns"}, {CardsRole, "cards"}};
}

QVariant MarkdownModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MarkdownBlock &block = m_blocks.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(block.kind);
    case LevelRole:
        return block.level;
    case RichTextRole:
        if (block.kind == MarkdownBlock::Kind::Heading && block.level >= 4)
            return plainSpan(block.text.toUpper());
        return block.kind == MarkdownBlock::Kind::Heading || block.kind == MarkdownBlock::Kind::Paragraph
                   ? richText(block.text)
                   : QString();
    case PlainTextRole:
        return block.kind == MarkdownBlock::Kind::Code ? block.text : QString();
    case ItemsRole: {
        QStringList items;
        for (const QString &item : block.items)
            items.append(richText(item));
        return items;
    }
    case MarkersRole: {
        QStringList markers;
        for (qsizetype i = 0; i < block.items.size(); ++i)
            markers.append(block.kind == MarkdownBlock::Kind::Numbered ? QString::number(i + 1) + u'.'
                                                                       : QStringLiteral("\u2022"));
        return markers;
    }
    case TableFormRole:
    case HeaderRole:
    case RowsRole:
    case ColumnsRole:
    case CardsRole:
        return tableData(block, role);
    default:
        return {};
    }
}

QVariant MarkdownModel::tableData(const MarkdownBlock &block, int role) const
{
    // Every block answers every role with a value of its type, so that the
    // view's delegates take any block.
    if (block.kind != MarkdownBlock::Kind::Table) {
        if (role == TableFormRole)
            return QString();
        return role == HeaderRole ? QVariant(QStringList()) : QVariant(QVariantList());
    }
    switch (role) {
    case TableFormRole:
        return showsGrid(block, m_width) ? QStringLiteral("grid") : QStringLiteral("cards");
    case HeaderRole: {
        QStringList header;
        for (const QString &cell : block.header)
            header.append(cell.toUpper());
        return header;
    }
    case RowsRole: {
        QVariantList rows;
        for (const QStringList &row : block.rows) {
            QStringList cells;
            for (const QString &cell : row)
                cells.append(richText(cell));
            rows.append(cells);
        }
        return rows;
    }
    case ColumnsRole: {
        QVariantList list;
        for (const Column &column : columns(block))
            list.append(
                QVariantMap{{QStringLiteral("flexible"), column.flexible}, {QStringLiteral("width"), column.width}});
        return list;
    }
    case CardsRole: {
        QVariantList list;
        for (const Card &card : cards(block)) {
            QVariantList details;
            for (const auto &[label, cell] : card.details)
                details.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("text"), richText(cell)}});
            list.append(
                QVariantMap{{QStringLiteral("title"), richText(card.title)}, {QStringLiteral("details"), details}});
        }
        return list;
    }
    default:
        return {};
    }
}

void MarkdownModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    beginResetModel();
    m_text = text;
    m_blocks = Markdown::parse(text);
    endResetModel();
    Q_EMIT textChanged();
}

void MarkdownModel::setWidth(qreal width)
{
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    const qreal before = m_width;
    m_width = width;
    Q_EMIT widthChanged();
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const MarkdownBlock &block = m_blocks.at(i);
        if (block.kind == MarkdownBlock::Kind::Table && showsGrid(block, before) != showsGrid(block, width))
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {TableFormRole});
    }
}

void MarkdownModel::setLinkColor(const QColor &color)
{
    if (m_linkColor == color)
        return;
    m_linkColor = color;
    if (!m_blocks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_blocks.size() - 1)));
    Q_EMIT stylingChanged();
}

void MarkdownModel::setCodeBackground(const QColor &color)
{
    if (m_codeBackground == color)
        return;
    m_codeBackground = color;
    if (!m_blocks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_blocks.size() - 1)));
    Q_EMIT stylingChanged();
}

bool MarkdownModel::showsGrid(const MarkdownBlock &table, qreal width)
{
    return table.header.size() <= gridMaximumColumns && width >= gridMinimumWidth;
}

QList<MarkdownModel::Column> MarkdownModel::columns(const MarkdownBlock &table)
{
    QList<Column> columns;
    for (qsizetype column = 0; column < table.header.size(); ++column) {
        qsizetype longest = KVSupport::Graphemes::count(table.header.at(column));
        for (const QStringList &row : table.rows)
            longest = std::max(longest, KVSupport::Graphemes::count(row.value(column)));
        if (longest > 6)
            columns.append({.flexible = true, .width = 60});
        else
            columns.append({.flexible = false, .width = 10 + std::max<qreal>(18, 9 * qreal(longest))});
    }
    return columns;
}

QList<MarkdownModel::Card> MarkdownModel::cards(const MarkdownBlock &table)
{
    QList<Card> cards;
    for (const QStringList &row : table.rows) {
        Card card;
        QStringList title;
        for (qsizetype i = 0; i < std::min<qsizetype>(2, row.size()); ++i) {
            if (!row.at(i).isEmpty())
                title.append(row.at(i));
        }
        card.title = title.join(QStringLiteral(" \u00B7 "));
        for (qsizetype i = 2; i < row.size(); ++i) {
            if (!row.at(i).isEmpty())
                card.details.append({table.header.value(i).toUpper(), row.at(i)});
        }
        cards.append(card);
    }
    return cards;
}

QString MarkdownModel::richText(const QString &markdown) const
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Markdown::InlineRun &run : Markdown::inlineRuns(markdown)) {
        QString part = run.text.toHtmlEscaped();
        if (run.code)
            part = QStringLiteral("<code style=\"background-color:%1\">%2</code>")
                       .arg(m_codeBackground.name(QColor::HexRgb), part);
        if (run.emphasis)
            part = QStringLiteral("<i>") + part + QStringLiteral("</i>");
        if (run.strong)
            part = QStringLiteral("<b>") + part + QStringLiteral("</b>");
        if (Markdown::isOpenableLink(run.link))
            part = QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                       .arg(run.link.trimmed().toHtmlEscaped(), m_linkColor.name(QColor::HexRgb), part);
        html += part;
    }
    return html + QStringLiteral("</span>");
}

void MarkdownModel::openLink(const QString &link)
{
    if (Markdown::isOpenableLink(link))
        DesktopOpener::open(QUrl(link.trimmed(), QUrl::StrictMode));
}
