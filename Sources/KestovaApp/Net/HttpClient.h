#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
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

    // A download straight into a file, for bodies too large to hold: the
    // bytes go to "<destination>.part" as they arrive, which is renamed to
    // `destination` only on a 2xx answer, so a refused or failed download
    // leaves an earlier file at `destination` as it was.
    struct Download
    {
        QUrl url;
        QString destination;
        // Asked for every redirect target (on the client's thread); a refused
        // one ends the download.
        std::function<bool(const QUrl &)> allowHop;
        // The share received, only while the length is known, never above
        // 1.0; called on the client's thread.
        std::function<void(double)> progress;
        double idleSeconds = 60;
        double totalSeconds = 3600;
        qint64 maxBytes = 0; // 0: no limit
    };

    // `status` as for `send`; at most one of the other fields says why the
    // file did not arrive.
    struct DownloadResult
    {
        int status = 0;
        std::optional<TransportError> transportError{};
        std::optional<QUrl> refusedHop{}; // the redirect target that was refused
        std::optional<QString> fileError{};
        bool tooLarge = false; // more than `maxBytes` came
    };

    virtual ~HttpClient() = default;
    virtual Response send(const Request &request) = 0;
    // Blocks like `send`. A client that can't write files answers with a
    // transport error.
    virtual DownloadResult download(const Download &download);

    // The application-wide client (a QtHttpClient with the system's trust).
    static HttpClient &shared();
};
