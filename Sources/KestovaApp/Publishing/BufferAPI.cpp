#include "Publishing/BufferAPI.h"

#include "Publishing/BufferGraphQL.h"
#include "Publishing/PublishJob.h"

#include "State/Workspace.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

namespace BufferAPI {

namespace {

const QString rejectedKey = QStringLiteral("Buffer rejected this key.");

Failure unexpected(int status)
{
    return Failure{QStringLiteral("Buffer returned an unexpected response (HTTP %1).").arg(status)};
}

// The failure that a non-empty "errors" list of objects stands for, or
// nothing when there is no such list.
std::optional<Failure> graphQLFailure(const QJsonObject &reply)
{
    const QJsonValue errors = reply.value(u"errors");
    if (!errors.isArray() || errors.toArray().isEmpty())
        return std::nullopt;
    QStringList messages;
    QString codes;
    for (const QJsonValue &error : errors.toArray()) {
        if (!error.isObject())
            return std::nullopt;
        const QJsonObject object = error.toObject();
        if (object.value(u"message").isString())
            messages.append(object.value(u"message").toString());
        const QJsonValue code = object.value(u"extensions").toObject().value(u"code");
        if (code.isString())
            codes += code.toString();
    }
    const QString joined = messages.join(u' ');
    const QString lower = joined.toLower();
    if (codes.contains(u"UNAUTH") || lower.contains(u"auth") || lower.contains(u"token"))
        return Failure{rejectedKey};
    return Failure{QStringLiteral("Buffer error: ") + joined};
}

// One GraphQL request with `key`: the reply's "data" object, or the
// failure worded for the user. `variables` are sent only when given.
Outcome<QJsonObject, Failure> query(const QString &key, const QString &document,
                                    const std::optional<QJsonObject> &variables, HttpClient &client,
                                    const PublishingEndpoints &endpoints)
{
    if (endpoints.buffer.scheme() != u"https")
        return Failure{QStringLiteral("Refusing a non-HTTPS Buffer endpoint.")};

    const HttpClient::Response response =
        client.send(BufferGraphQL::request(endpoints.buffer, key, document, variables, 30));
    if (response.status == 0)
        return Failure{BufferGraphQL::noReply(
            response, QStringLiteral("Couldn't reach Buffer. Check your internet connection and try again."),
            "Buffer connection")};
    if (response.status == 401 || response.status == 403) {
        qCInfo(lcPublishing) << "Buffer connection: the key was refused with HTTP" << response.status;
        return Failure{rejectedKey};
    }
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    if (std::optional<Failure> failure = graphQLFailure(reply)) {
        qCInfo(lcPublishing) << "Buffer connection:" << failure->message;
        return *failure;
    }
    if (response.status == 200 && reply.value(u"data").isObject())
        return reply.value(u"data").toObject();
    qCInfo(lcPublishing) << "Buffer connection: unexpected reply, HTTP" << response.status;
    return unexpected(response.status);
}

} // namespace

size_t qHash(const Channel &channel, size_t seed)
{
    return qHashMulti(seed, channel.id, channel.service, channel.name, channel.isDisconnected);
}

Outcome<QList<Channel>, Failure> channels(const QString &key, HttpClient &client, const PublishingEndpoints &endpoints)
{
    const Outcome<QJsonObject, Failure> account =
        query(key, QStringLiteral("{ account { timezone organizations { id } } }"), std::nullopt, client, endpoints);
    if (!account)
        return account.error();
    const QJsonValue organizations = account->value(u"account").toObject().value(u"organizations");
    const QJsonValue first = organizations.toArray().at(0);
    if (!account->value(u"account").isObject() || !organizations.isArray() || organizations.toArray().isEmpty() ||
        !first.isObject() || !first.toObject().value(u"id").isString()) {
        return Failure{QStringLiteral("Your Buffer account has no organization.")};
    }
    const QString organizationId = first.toObject().value(u"id").toString();

    const Outcome<QJsonObject, Failure> listed =
        query(key, QStringLiteral("query($i: ChannelsInput!){ channels(input:$i){ id service name isDisconnected } }"),
              QJsonObject{{QStringLiteral("i"), QJsonObject{{QStringLiteral("organizationId"), organizationId}}}},
              client, endpoints);
    if (!listed)
        return listed.error();

    QList<Channel> result;
    for (const QJsonValue &element : listed->value(u"channels").toArray()) {
        const QJsonObject object = element.toObject();
        if (!object.value(u"id").isString())
            continue;
        const QString id = object.value(u"id").toString();
        const QJsonValue name = object.value(u"name");
        const QJsonValue disconnected = object.value(u"isDisconnected");
        result.append(Channel{
            .id = id,
            .service = object.value(u"service").toString().toLower(),
            .name = name.isString() ? name.toString() : id,
            .isDisconnected = disconnected.isBool() && disconnected.toBool(),
        });
    }
    return result;
}

std::optional<KVSupport::PrivateFile::Error> saveSelection(const QList<Channel> &chosen, const AppState &state)
{
    QList<PublishJob::Channel> records;
    QJsonArray settingsChannels;
    for (const Channel &channel : chosen) {
        records.append(PublishJob::Channel{.id = channel.id, .service = channel.service, .name = channel.name});
        settingsChannels.append(QJsonObject{
            {QStringLiteral("id"), channel.id},
            {QStringLiteral("service"), channel.service},
            {QStringLiteral("name"), channel.name},
        });
    }
    if (std::optional<KVSupport::PrivateFile::Error> error = state.saveChannels(records))
        return error;
    if (std::optional<KVSupport::PrivateFile::Error> ignored = Workspace::updateSettings(
            [&](QJsonObject &settings) { settings.insert(QStringLiteral("channels"), settingsChannels); })) {
        qCWarning(lcPublishing) << "The channel choice was not copied into settings.json:" << ignored->message;
    }
    return std::nullopt;
}

} // namespace BufferAPI
