#pragma once

#include "Scheduler/DraftScheduling.h"

#include <QAbstractListModel>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

// The rows of a draft plan as the schedule sheet lists them: one line each,
// "<title> → <channel>, <date>", in plan order.
class ScheduleRowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the schedule sheet's model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, IdRole };

    explicit ScheduleRowListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(const QList<DraftScheduling::Row> &rows, const QTimeZone &zone);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString text(const DraftScheduling::Row &row, const QTimeZone &zone);

Q_SIGNALS:
    void countChanged();

private:
    QList<DraftScheduling::Row> m_rows;
    QTimeZone m_zone;
};
