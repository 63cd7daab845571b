#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

// An HTTPS server on 127.0.0.1 for tests of every outside service. It runs
// on a thread of its own, so code under test may block the test's thread
// while it waits for a reply. Its certificate is made at test time and is
// trusted only by clientConfiguration(), never by the system; it also names
// api.buffer.com, the Buffer address the program has no other for, which a
// test of the real program points at this server (its /etc/hosts and
// certificates changed in a namespace of its own, CertificateMountNamespace).
class HttpsTestServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;                       // only its first keptBodyBytes when it was longer
        qint64 bodySize = 0;
        QByteArray bodySha256; // of the whole body, always

        QByteArray path() const;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        bool noAnswer = false; // read the request, never answer
        // Non-empty: after the head, a chunked body of this chunk sent again
        // and again, never ended; every `chunkEveryMs` (0: as fast as the
        // client reads). `body` is not sent.
        QByteArray endlessChunk{};
        int chunkEveryMs = 0;
        // The body streamed from this file instead of `body`, never held
        // whole, for large downloads.
        QString bodyFile{};
        // No Content-Length: the end of the connection ends the body.
        bool noLength = false;
    };

    using Handler = std::function<Reply(const Request &)>;

    // A plain answer: this status and body, nothing else.
    static Reply reply(int status, const QByteArray &body = {})
    {
        Reply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }

    // On `port` (any free one when 0); port() is 0 when it can't be had.
    explicit HttpsTestServer(quint16 port = 0);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    // Replies are handed out in the order given; once they are used up the
    // handler answers (by default 404 with an empty body).
    void enqueue(const Reply &reply);
    void setHandler(Handler handler);
    // Of longer bodies only this many first bytes are kept (the rest is
    // hashed as it arrives), so a test can send hundreds of megabytes
    // without holding them.
    void setKeptBodyBytes(qint64 bytes);

    QUrl url(const QString &path = QStringLiteral("/")) const;
    quint16 port() const;
    QList<Request> requests() const;

    QSslConfiguration clientConfiguration() const;

    // The certificate and key, made once per test process.
    static const QSslCertificate &certificate();
    static const QSslKey &privateKey();

private:
    friend class HttpsTestServerWorker;
    Reply nextReply(const Request &request);
    qint64 keptBodyBytes() const;

    mutable QMutex m_mutex;
    QList<Reply> m_queue;
    Handler m_handler;
    QList<Request> m_requests;
    qint64 m_keptBodyBytes = 64 * 1024 * 1024;
    QThread m_thread;
    quint16 m_port = 0;
};
