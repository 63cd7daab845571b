#pragma once

#include "Net/HttpClient.h"
#include "Net/Keychain.h"
#include "Publishing/BufferQueueSource.h"
#include "Publishing/PublishingEndpoints.h"

#include "Reconciler.h"

#include <QJsonObject>

// BufferQueueSource over Buffer's GraphQL interface, with the key read from
// the vault at the start of every operation. Requests go one after another,
// each waiting at most 30 seconds, and none is retried.
class BufferQueueAPI final : public BufferQueueSource
{
public:
    static constexpr int queuePageSize = 50;
    static constexpr int queuePageLimit = 10;
    static constexpr int sentPageSize = 100;
    static constexpr int sentPageLimit = 20;

    explicit BufferQueueAPI(HttpClient &session = HttpClient::shared(), Keychain &vault = Keychain::shared(),
                            PublishingEndpoints endpoints = {});

    Outcome<BufferSnapshot, BufferQueueError> snapshot(const QStringList &channelIDs,
                                                       const QMap<QString, QDateTime> &cutoffs) override;
    QMap<QString, PostingSchedule> postingSchedules(const QStringList &channelIDs) override;

    // One channel's queue, as the queue read of `snapshot` reads it, with
    // each post's text: what a writer whose answer was lost looks for.
    Outcome<QList<Reconciler::RemotePost>, BufferQueueError> channelQueue(const QString &channelID) override;

private:
    std::optional<QString> key();
    // The key from the vault and the account's first organization.
    struct Account
    {
        QString key;
        QString organizationId;
    };
    Outcome<Account, BufferQueueError> account();
    // The queue pages of `input` (at most queuePageLimit); `complete` says
    // whether the last page read was the queue's last.
    Outcome<QList<Reconciler::RemotePost>, BufferQueueError> queue(const QString &key, const QString &document,
                                                                   const QJsonObject &input, bool *complete);
    Outcome<QByteArray, BufferQueueError> raw(const QString &key, const QString &document,
                                              const QJsonObject &variables);
    Outcome<Reconciler::PostsPage, BufferQueueError> page(const QString &key, const QString &document,
                                                          const QJsonObject &variables);

    HttpClient *m_session;
    Keychain *m_vault;
    PublishingEndpoints m_endpoints;
};
