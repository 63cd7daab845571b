#include "Net/KVAPI.h"

#include "Publishing/URLSessionPublisherTransport.h"

#include <QJsonDocument>

namespace KVAPI {

Result post(const QStringList &path, const QJsonObject &body, double timeoutSeconds, HttpClient &client,
            const QString &apiURL, const HttpClient::Headers &extraHeaders)
{
    std::optional<QUrl> url = URLSessionPublisherTransport::httpsURL(apiURL);
    if (!url)
        return {};

    QString urlPath = url->path(QUrl::FullyDecoded);
    for (const QString &component : path) {
        if (!urlPath.endsWith(u'/'))
            urlPath += u'/';
        urlPath += component;
    }
    url->setPath(urlPath, QUrl::DecodedMode);

    HttpClient::Headers headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    headers.append(extraHeaders);
    const HttpClient::Response response = client.send(HttpClient::Request{
        .method = "POST",
        .url = *url,
        .headers = headers,
        .body = QJsonDocument(body).toJson(QJsonDocument::Compact),
        .timeoutSeconds = timeoutSeconds,
    });
    if (response.status == 0)
        return Result{.sent = true, .transportError = response.transportError};
    return Result{.status = response.status, .data = response.body, .sent = true};
}

} // namespace KVAPI
