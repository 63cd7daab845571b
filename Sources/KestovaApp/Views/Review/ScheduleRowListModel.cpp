#include "Views/Review/ScheduleRowListModel.h"

void ScheduleRowListModel::setRows(const QList<DraftScheduling::Row> &rows, const QTimeZone &zone)
{
    beginResetModel();
    m_rows = rows;
    m_zone = zone;
    endResetModel();
    Q_EMIT countChanged();
}

int ScheduleRowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ScheduleRowListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DraftScheduling::Row &row = m_rows.at(index.row());
    switch (role) {
    case TextRole:
        return text(row, m_zone);
    case IdRole:
        return row.id();
    default:
        return {};
    }
}

QHash<int, QByteArray> ScheduleRowListModel::roleNames() const
{
    return {{TextRole, "line"}, {IdRole, "rowId"}};
}

QString ScheduleRowListModel::text(const DraftScheduling::Row &row, const QTimeZone &zone)
{
    return row.title + QStringLiteral(" → ") + row.channelName + QStringLiteral(", ") +
           DraftScheduling::shortDate(row.assignment.dueAt, zone);
}
