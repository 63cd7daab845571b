#include "PublishChannel.h"

#include <QJsonValue>

QString PublishChannel::networkKey(const QString &service)
{
    const QString lower = service.toLower();
    return lower == u"twitter" ? QStringLiteral("x") : lower;
}

QList<PublishChannel> PublishChannel::targetChannels(const QList<PublishChannel> &channels, const QJsonObject &settings)
{
    const QJsonObject platforms = settings.value(QStringLiteral("platforms")).toObject();
    QList<PublishChannel> result;
    for (const PublishChannel &channel : channels) {
        const QJsonValue enabled =
            platforms.value(networkKey(channel.service)).toObject().value(QStringLiteral("enabled"));
        if (enabled.isBool() && !enabled.toBool())
            continue;
        result.append(channel);
    }
    return result;
}
