#pragma once

#include "Ledger/LedgerFile.h"
#include "Net/QtHttpClient.h"
#include "Publishing/BufferQueueAPI.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Scheduler/AutoScheduler.h"

#include "BufferFake.h"
#include "MemorySecretBackend.h"
#include "TestFiles.h"

#include <QTemporaryDir>

// One reel, "rec/01_a.mp4" with its caption, approved a minute ago, on
// the given channel of the Buffer fake (c1, "One", TikTok, as the tests
// give it) and any channel added, reached by the live transport and queue
// reader over real HTTPS with the key in the vault.
struct LiveBufferWorld
{
    BufferFake buffer;
    QtHttpClient client{buffer.server().clientConfiguration()};
    MemorySecretBackend backend;
    Keychain vault{backend};
    QTemporaryDir dir;
    QString state = dir.path() + QStringLiteral("/state");
    QString workspace = dir.path() + QStringLiteral("/workspace");
    QString key = QStringLiteral("rec/01_a.mp4");
    QDateTime now = QDateTime::currentDateTimeUtc();
    QList<PublishJob::Channel> channels; // saved, in order

    LiveBufferWorld(const BufferFake::Channel &channel, const QByteArray &video, const QByteArray &caption)
    {
        addChannel(channel);
        vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
        URLSessionPublisherTransport::resetLastBufferMessage();
        writeFile(workspace + QStringLiteral("/output/") + key, video);
        writeFile(workspace + QStringLiteral("/output/rec/01_a.txt"), caption);
        LedgerFile::mutate(state, [&](ReelLedger &ledger) { ledger.approve(key, now.addSecs(-60)); });
    }

    // A channel of Buffer's that is saved too.
    void addChannel(const BufferFake::Channel &channel)
    {
        buffer.addChannel(channel);
        channels.append({channel.id, channel.service, channel.name});
    }

    // The scheduler's world over `http` (the client itself or a probe of it).
    SchedulerEnv env(HttpClient &http, const AppConfig &config)
    {
        const PublishingEndpoints endpoints{.buffer = buffer.endpoint()};
        return SchedulerEnv{state,
                            workspace,
                            {},
                            channels,
                            std::make_shared<URLSessionPublisherTransport>(http, vault, config, endpoints),
                            std::make_shared<BufferQueueAPI>(http, vault, endpoints),
                            now,
                            QStringLiteral("app"),
                            std::make_shared<PassPace>(std::chrono::milliseconds(0))};
    }
};
