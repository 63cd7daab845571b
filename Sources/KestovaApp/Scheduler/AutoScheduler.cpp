#include "Scheduler/AutoScheduler.h"

QList<PublishJob::Channel> AutoScheduler::targetChannels(const QList<PublishJob::Channel> &channels,
                                                         const QJsonObject &settings)
{
    const QJsonObject platforms = settings.value(QStringLiteral("platforms")).toObject();
    QList<PublishJob::Channel> result;
    for (const PublishJob::Channel &channel : channels) {
        QString platform = channel.service.toLower();
        if (platform == u"twitter")
            platform = QStringLiteral("x");
        const QJsonValue enabled = platforms.value(platform).toObject().value(QStringLiteral("enabled"));
        if (enabled.isBool() && !enabled.toBool())
            continue;
        result.append(channel);
    }
    return result;
}
