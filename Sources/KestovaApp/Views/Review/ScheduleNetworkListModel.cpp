#include "Views/Review/ScheduleNetworkListModel.h"

#include "PublishChannel.h"
#include "Views/Review/ScheduleSheetModel.h"

#include <algorithm>

void ScheduleNetworkListModel::setNetworks(const QList<Network> &networks)
{
    beginResetModel();
    m_networks = networks;
    endResetModel();
    Q_EMIT countChanged();
}

void ScheduleNetworkListModel::setEnabled(int row, bool enabled)
{
    if (row < 0 || row >= m_networks.size())
        return;
    m_networks[row].enabled = enabled;
    Q_EMIT dataChanged(index(row), index(row), {EnabledRole});
}

int ScheduleNetworkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_networks.size());
}

QVariant ScheduleNetworkListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Network &network = m_networks.at(index.row());
    switch (role) {
    case LabelRole:
        return ScheduleSheetModel::capitalised(network.platform);
    case EnabledRole:
        return network.enabled;
    case PlatformRole:
        return network.platform;
    default:
        return {};
    }
}

QHash<int, QByteArray> ScheduleNetworkListModel::roleNames() const
{
    return {{LabelRole, "label"}, {EnabledRole, "switchedOn"}, {PlatformRole, "platform"}};
}

QList<ScheduleNetworkListModel::Network> ScheduleNetworkListModel::load(const QJsonObject &settings,
                                                                        const QList<PublishJob::Channel> &channels)
{
    QStringList keys;
    for (const PublishJob::Channel &channel : channels)
        if (const QString network = PublishChannel::networkKey(channel.service); !keys.contains(network))
            keys.append(network);
    std::sort(keys.begin(), keys.end());
    const QJsonObject platforms = settings.value(QStringLiteral("platforms")).toObject();
    QList<Network> networks;
    for (const QString &network : std::as_const(keys)) {
        const QJsonValue enabled = platforms.value(network).toObject().value(QStringLiteral("enabled"));
        networks.append({network, !enabled.isBool() || enabled.toBool()});
    }
    return networks;
}

void ScheduleNetworkListModel::apply(QJsonObject &settings, const QList<Network> &networks)
{
    QJsonObject platforms = settings.value(QStringLiteral("platforms")).toObject();
    for (const Network &network : networks) {
        QJsonObject entry = platforms.value(network.platform).toObject();
        entry.insert(QStringLiteral("enabled"), network.enabled);
        platforms.insert(network.platform, entry);
    }
    settings.insert(QStringLiteral("platforms"), platforms);
}
