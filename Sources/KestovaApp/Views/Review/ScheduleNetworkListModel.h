#pragma once

#include "Publishing/PublishJob.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QtQml/qqmlregistration.h>

// One switch per social network of the saved Buffer channels, as the
// schedule sheet shows them; the switches live in the workspace
// settings.json under "platforms".<network>."enabled".
class ScheduleNetworkListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the schedule sheet's model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    struct Network
    {
        QString platform; // the network key
        bool enabled = true;
        bool operator==(const Network &) const = default;
    };
    enum Role { LabelRole = Qt::UserRole + 1, EnabledRole, PlatformRole };

    explicit ScheduleNetworkListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    const QList<Network> &networks() const { return m_networks; }
    void setNetworks(const QList<Network> &networks);
    void setEnabled(int row, bool enabled);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // One switch per network of `channels`, in key order; on unless
    // settings "platforms".<key>."enabled" is the Boolean false.
    static QList<Network> load(const QJsonObject &settings, const QList<PublishJob::Channel> &channels);
    // Writes every switch into `settings`, keeping everything else.
    static void apply(QJsonObject &settings, const QList<Network> &networks);

Q_SIGNALS:
    void countChanged();

private:
    QList<Network> m_networks;
};
