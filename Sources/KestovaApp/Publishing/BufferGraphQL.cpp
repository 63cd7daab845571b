#include "Publishing/BufferGraphQL.h"

#include "Publishing/PublishingEndpoints.h"

#include <QJsonDocument>

namespace BufferGraphQL {

HttpClient::Request request(const QUrl &endpoint, const QString &key, const QString &document,
                            const std::optional<QJsonObject> &variables, double timeoutSeconds)
{
    QJsonObject body{{QStringLiteral("query"), document}};
    if (variables)
        body.insert(QStringLiteral("variables"), *variables);
    return HttpClient::Request{
        .method = "POST",
        .url = endpoint,
        .headers = {{"Authorization", "Bearer " + key.toUtf8()}, {"Content-Type", "application/json"}},
        .body = QJsonDocument(body).toJson(QJsonDocument::Compact),
        .timeoutSeconds = timeoutSeconds,
    };
}

QString noReply(const HttpClient::Response &response, const QString &unreached, const char *what)
{
    using Limit = HttpClient::TransportError::Limit;
    const Limit limit = response.transportError ? response.transportError->limit : Limit::none;
    qCInfo(lcPublishing).noquote() << QString::fromUtf8(what) + QStringLiteral(": no reply: ") +
                                          (response.transportError ? response.transportError->text
                                                                   : QStringLiteral("not sent"));
    switch (limit) {
    case Limit::size:
        return QStringLiteral("Buffer's reply was too large to read.");
    case Limit::deadline:
        return QStringLiteral("Buffer took too long to answer.");
    case Limit::none:
        break;
    }
    return unreached;
}

} // namespace BufferGraphQL
