#include "Publishing/BufferGraphQL.h"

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

} // namespace BufferGraphQL
