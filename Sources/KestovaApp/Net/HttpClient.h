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

    // Every answer is read into memory: a larger one fails the request.
    static constexpr qint64 defaultMaxBodyBytes = 16 * 1024 * 1024;
    // The whole exchange may last this many times its silence time-out.
    static constexpr double defaultDeadlineFactor = 4;

    // A quitting program stops waiting for an exchange, except for a write
    // whose outcome it must record: that one ends at its answer or its
    // deadline as usual.
    enum class AtQuit { abandon, finish };

    struct Request
    {
        QByteArray method = "GET";
        QUrl url;
        Headers headers;
        QByteArray body;
        // The longest silence allowed while waiting for data.
        double timeoutSeconds = 60;
        // When set, the body is streamed from this file instead of `body`
        // (never read whole into memory; Content-Length is its size). A file
        // that can't be opened fails like a transport error.
        QString bodyFile{};
        // How long the whole exchange may take however often data trickles
        // in; 0: defaultDeadlineFactor times `timeoutSeconds`.
        double deadlineSeconds = 0;
        // A reply body (announced or received) past this size fails the
        // request as soon as it is seen, so memory stays bounded.
        qint64 maxBodyBytes = defaultMaxBodyBytes;
        // What `quit` does to the exchange while it waits.
        AtQuit atQuit = AtQuit::abandon;

        double deadline() const
        {
            return deadlineSeconds > 0 ? deadlineSeconds : timeoutSeconds * defaultDeadlineFactor;
        }
    };

    // The one test of a usable HTTPS address: spaces and tabs trimmed at both
    // ends (line breaks are kept), the scheme "https" in any letter case and
    // a non-empty host.
    static std::optional<QUrl> httpsURL(const QString &text);

    // Why no HTTP reply came back: the network layer's code and its words
    // (our own sentence when the reply was too large or too slow).
    struct TransportError
    {
        // A reply this client stopped itself: past the size cap, or past
        // the deadline. The answer may have been on its way.
        enum class Limit { none, size, deadline };

        QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
        QString text;
        Limit limit = Limit::none;

        // False only when the request cannot have reached the server (no
        // connection, unknown host, refused TLS, a body that could not be
        // read): repeating a write after such a failure cannot double it.
        bool requestMayHaveArrived() const;
    };

    // `status` is the HTTP status, 0 when no HTTP reply came back (transport
    // failure, time-out, refused redirect, a reply too large or too slow);
    // then `body` is empty and `transportError` says why. A status of 0
    // without a transport error means the request was never sent.
    struct Response
    {
        int status = 0;
        Headers headers;
        QByteArray body;
        std::optional<TransportError> transportError;

        // A request that failed this way may still have been carried out.
        bool answerLost() const { return status == 0 && transportError && transportError->requestMayHaveArrived(); }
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
    // The program is quitting: every exchange waiting now (downloads
    // included) and every later one ends at once with a transport error,
    // except those marked AtQuit::finish. A client that never waits long
    // does nothing.
    virtual void quit() {}

    // The application-wide client (a QtHttpClient with the system's trust).
    static HttpClient &shared();
};
