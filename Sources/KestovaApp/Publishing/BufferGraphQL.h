#pragma once

#include "Net/HttpClient.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace BufferGraphQL {

// One POST of a GraphQL document (and its variables, when there are any) to
// Buffer's endpoint, authorised with the API key. The key goes only into the
// Authorization header, which is never logged.
HttpClient::Request request(const QUrl &endpoint, const QString &key, const QString &document,
                            const std::optional<QJsonObject> &variables, double timeoutSeconds);

// The user's sentence for a request that got no HTTP reply (status 0): a
// reply the client stopped itself says so (too large, too slow); anything
// else is `unreached`. The client's own words go to the publishing log,
// after `what`.
QString noReply(const HttpClient::Response &response, const QString &unreached, const char *what);

} // namespace BufferGraphQL
