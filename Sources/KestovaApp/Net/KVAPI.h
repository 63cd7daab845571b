#pragma once

#include "Net/HttpClient.h"
#include "State/AppConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// The one JSON POST to the maker's services.
namespace KVAPI {

struct Result
{
    int status = 0;
    QByteArray data;
};

// POSTs `body` as JSON to `apiURL` with each element of `path` appended as a
// path component. Never fails: no usable https base address or a transport
// failure gives status 0 with empty data; every HTTP status comes back
// unchanged with its body. Blocks; call it off the main thread.
Result post(const QStringList &path, const QJsonObject &body, double timeoutSeconds,
            HttpClient &client = HttpClient::shared(), const QString &apiURL = AppConfig::shared().apiURL);

} // namespace KVAPI
