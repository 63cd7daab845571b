#pragma once

#include "Net/HttpClient.h"

#include <QSslConfiguration>
#include <QThread>

#include <optional>

class QNetworkAccessManager;

// HttpClient over Qt Network. One QNetworkAccessManager lives on a thread of
// its own; `send` hands the request to it and waits without running an
// event loop in the caller. The time-out is the longest silence allowed
// while waiting for data; beside it, a deadline bounds the whole exchange and
// a size cap the body held in memory, so a reply that trickles or never ends
// fails with a sentence. Redirects are followed only when they do not leave
// https for http.
class QtHttpClient final : public HttpClient
{
public:
    // Without `ssl`, the system's TLS settings, read when the first request
    // goes out (the TLS library is not loaded before): a client made at
    // start costs the start nothing.
    explicit QtHttpClient(std::optional<QSslConfiguration> ssl = std::nullopt);
    ~QtHttpClient() override;
    QtHttpClient(const QtHttpClient &) = delete;
    QtHttpClient &operator=(const QtHttpClient &) = delete;

    Response send(const Request &request) override;
    // Redirects are asked of `allowHop` one by one; the idle time-out is
    // the network layer's, the overall one a timer on the client's thread.
    DownloadResult download(const Download &download) override;

private:
    std::optional<QSslConfiguration> m_ssl; // the system's when empty
    QThread m_thread;
    QNetworkAccessManager *m_manager = nullptr; // lives on m_thread
};
