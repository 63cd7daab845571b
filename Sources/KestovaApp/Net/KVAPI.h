#pragma once

#include "Net/HttpClient.h"
#include "State/AppConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// The one JSON request to the maker's services.
namespace KVAPI {

struct Result
{
    int status = 0;
    QByteArray data{};
    // False when there was no usable https base address: nothing was sent.
    bool sent = false;
    // Why no HTTP reply came back, when the transport says.
    std::optional<HttpClient::TransportError> transportError{};
};

// Sends `method` to `apiURL` with each element of `path` appended as a path
// component, "Accept" set to JSON and, with a body, the body as compact JSON
// with its "Content-Type"; `extraHeaders` after them. Never fails: no usable
// https base address or a transport failure gives status 0 with empty data;
// every HTTP status comes back unchanged with its body. Blocks; call it off
// the main thread.
Result send(const QByteArray &method, const QStringList &path, const std::optional<QJsonObject> &body,
            double timeoutSeconds, HttpClient &client = HttpClient::shared(),
            const QString &apiURL = AppConfig::shared().apiURL, const HttpClient::Headers &extraHeaders = {});

// POSTs `body` as JSON to `apiURL` with each element of `path` appended as a
// path component, with "Content-Type" and "Accept" set to JSON and
// `extraHeaders` after them. Never fails: no usable https base address or a
// transport failure gives status 0 with empty data; every HTTP status comes
// back unchanged with its body. Blocks; call it off the main thread.
Result post(const QStringList &path, const QJsonObject &body, double timeoutSeconds,
            HttpClient &client = HttpClient::shared(), const QString &apiURL = AppConfig::shared().apiURL,
            const HttpClient::Headers &extraHeaders = {});

} // namespace KVAPI
