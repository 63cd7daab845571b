#pragma once

#include "Net/HttpClient.h"

#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

class QNetworkAccessManager;

// HttpClient over Qt Network. One QNetworkAccessManager lives on a thread of
// its own; `send` hands the request to it and waits without running an
// event loop in the caller. The time-out is the longest silence allowed
// while waiting for data; beside it, a deadline bounds the whole exchange and
// a size cap the body held in memory, so a reply that trickles or never ends
// fails with a sentence. Redirects are followed only when they do not leave
// https for http.
//
// Host names are looked up by the client itself, on a thread of their own
// that nothing waits for, and the manager is handed the address (the name
// still goes out as the Host and the TLS name): a resolver that never
// answers costs a request its deadline, and can't hold the program at exit
// as Qt's own look-ups would (they are waited for when the application
// object goes).
class QtHttpClient final : public HttpClient
{
public:
    // The addresses of a host name (ACE form); empty when there are none.
    // Blocking; it may take any time, or never return.
    using Lookup = std::function<QList<QHostAddress>(const QString &hostName)>;
    // The system's resolver (getaddrinfo).
    static QList<QHostAddress> systemLookup(const QString &hostName);

    // Without `ssl`, the system's TLS settings, read when the first request
    // goes out (the TLS library is not loaded before): a client made at
    // start costs the start nothing.
    explicit QtHttpClient(std::optional<QSslConfiguration> ssl = std::nullopt, Lookup lookup = systemLookup);
    ~QtHttpClient() override;
    QtHttpClient(const QtHttpClient &) = delete;
    QtHttpClient &operator=(const QtHttpClient &) = delete;

    Response send(const Request &request) override;
    // Redirects are asked of `allowHop` one by one; the idle time-out is
    // the network layer's, the overall one a timer on the client's thread.
    DownloadResult download(const Download &download) override;
    void quit() override;

    // What a caller waits for (the look-up or the exchange), kept by
    // whichever thread comes first; quitting wakes it.
    struct Wait;

private:
    // False once quitting: the wait is not to start.
    bool enlist(const std::shared_ptr<Wait> &wait);
    // The address to send `url` to (none for an address literal), or why
    // there is none by `until`.
    std::variant<std::optional<QHostAddress>, TransportError>
    address(const QUrl &url, std::chrono::steady_clock::time_point until, AtQuit atQuit);

    std::optional<QSslConfiguration> m_ssl; // the system's when empty
    const Lookup m_lookup;
    QThread m_thread;
    QNetworkAccessManager *m_manager = nullptr; // lives on m_thread
    std::mutex m_waitsLock;
    bool m_quitting = false;
    std::vector<std::weak_ptr<Wait>> m_waits; // those that quitting ends
};
