#include "Net/KVAPI.h"

#include <QJsonDocument>

namespace KVAPI {

Result send(const QByteArray &method, const QStringList &path, const std::optional<QJsonObject> &body,
            double timeoutSeconds, HttpClient &client, const QString &apiURL, const HttpClient::Headers &extraHeaders)
{
    std::optional<QUrl> url = HttpClient::httpsURL(apiURL);
    if (!url)
        return {};

    QString urlPath = url->path(QUrl::FullyDecoded);
    for (const QString &component : path) {
        if (!urlPath.endsWith(u'/'))
            urlPath += u'/';
        urlPath += component;
    }
    url->setPath(urlPath, QUrl::DecodedMode);

    HttpClient::Headers headers = {{"Accept", "application/json"}};
    if (body)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(extraHeaders);
    const HttpClient::Response response = client.send(HttpClient::Request{
        .method = method,
        .url = *url,
        .headers = headers,
        .body = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray(),
        .timeoutSeconds = timeoutSeconds,
    });
    if (response.status == 0)
        return Result{.sent = true, .transportError = response.transportError};
    return Result{.status = response.status, .data = response.body, .sent = true};
}

Result post(const QStringList &path, const QJsonObject &body, double timeoutSeconds, HttpClient &client,
            const QString &apiURL, const HttpClient::Headers &extraHeaders)
{
    return send("POST", path, body, timeoutSeconds, client, apiURL, extraHeaders);
}

} // namespace KVAPI
