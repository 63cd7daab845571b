#pragma once

#include "Net/HttpClient.h"
#include "Publishing/Outcome.h"
#include "Publishing/PublishingEndpoints.h"
#include "State/AppState.h"

#include "PrivateFile.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Connecting Buffer: the GraphQL request with its error vocabulary, the
// listing of the account's channels with a pasted key, and the saving of
// the user's choice. Blocking; call it off the main thread (saveSelection
// excepted, which only writes two small files).
namespace BufferAPI {

// One channel as Buffer lists it.
struct Channel
{
    QString id;
    QString service; // lower-cased
    QString name;    // the id when Buffer gives none
    bool isDisconnected = false;

    bool operator==(const Channel &) const = default;
};

size_t qHash(const Channel &channel, size_t seed = 0);

// The one error of connecting; `message` is the sentence shown as it is.
struct Failure
{
    QString message;
};

// The channels of the account's first organization, in Buffer's order (two
// requests, one after the other). An empty list is a success.
Outcome<QList<Channel>, Failure> channels(const QString &key, HttpClient &client = HttpClient::shared(),
                                          const PublishingEndpoints &endpoints = {});

// Saves the choice as the configured channels: channels.json first (its
// error is passed on and the workspace settings are then left alone), then
// settings.json "channels" (a failure there is ignored).
std::optional<KVSupport::PrivateFile::Error> saveSelection(const QList<Channel> &chosen,
                                                           const AppState &state = AppState::shared());

} // namespace BufferAPI
