#pragma once

#include "HttpsTestServer.h"

#include <QMutex>

#include <optional>

// The temporary file host behind HttpsTestServer: a multipart POST to
// /resources/internals/api.php with a "kv-<UUID>" boundary, answered with
// the address scripted (by default a fresh https address on catbox.moe).
class TemporaryHostFake
{
public:
    TemporaryHostFake();

    HttpsTestServer &server() { return m_server; }
    QUrl endpoint() const { return m_server.url(QStringLiteral("/resources/internals/api.php")); }

    void setReply(const HttpsTestServer::Reply &reply);
    QList<HttpsTestServer::Request> uploads() const { return m_server.requests(); }
    // The boundary of a request's Content-Type.
    static QByteArray boundary(const HttpsTestServer::Request &request);

private:
    mutable QMutex m_mutex;
    std::optional<HttpsTestServer::Reply> m_reply;
    HttpsTestServer m_server;
};
