#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// The one HTTPS seam of the application: every outside service goes through
// it, so tests can put a fake or a client that trusts only a test server in
// its place. `send` blocks until the exchange ends; call it from a worker
// thread, never from the main thread.
class HttpClient
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method = "GET";
        QUrl url;
        Headers headers;
        QByteArray body;
        double timeoutSeconds = 60;
        // When set, the body is streamed from this file instead of `body`
        // (never read whole into memory; Content-Length is its size). A file
        // that can't be opened fails like a transport error.
        QString bodyFile{};
    };

    // Why no HTTP reply came back: the network layer's code and its words.
    struct TransportError
    {
        QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
        QString text;
    };

    // `status` is the HTTP status, 0 when no HTTP reply came back (transport
    // failure, time-out, refused redirect); then `body` is empty and
    // `transportError` says why.
    struct Response
    {
        int status = 0;
        Headers headers;
        QByteArray body;
        std::optional<TransportError> transportError;
    };

    virtual ~HttpClient() = default;
    virtual Response send(const Request &request) = 0;

    // The application-wide client (a QtHttpClient with the system's trust).
    static HttpClient &shared();
};
