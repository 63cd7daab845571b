#include "HttpsTestServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace {

struct Identity
{
    QSslCertificate certificate;
    QSslKey key;
};

const Identity &identity()
{
    static const Identity made = [] {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:api.buffer.com")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        return Identity{QSslCertificate(certFile.readAll(), QSsl::Pem),
                        QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
    }();
    return made;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// Lives on the server's thread: accepts connections, parses one request per
// connection and answers it as scripted.
class HttpsTestServerWorker : public QObject
{
public:
    explicit HttpsTestServerWorker(HttpsTestServer *owner) : m_owner(owner) {}

    quint16 listen(quint16 port)
    {
        m_server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(HttpsTestServer::certificate());
        configuration.setPrivateKey(HttpsTestServer::privateKey());
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server->setSslConfiguration(configuration);
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(qobject_cast<QSslSocket *>(socket));
        });
        if (!m_server->listen(QHostAddress::LocalHost, port))
            return 0;
        return m_server->serverPort();
    }

private:
    // One request per connection: the head is parsed once it is complete,
    // then the body is kept or only hashed as it streams in.
    struct Exchange
    {
        QByteArray head;
        bool headDone = false;
        HttpsTestServer::Request request;
        qint64 length = 0;
        bool keep = true;
        QCryptographicHash hash{QCryptographicHash::Sha256};
    };

    void serve(QSslSocket *socket)
    {
        auto exchange = std::make_shared<Exchange>();
        socket->setReadBufferSize(1024 * 1024);
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, exchange] {
            QByteArray data = socket->readAll();
            if (!exchange->headDone) {
                exchange->head.append(data);
                const qsizetype headerEnd = exchange->head.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                HttpsTestServer::Request &request = exchange->request;
                const QList<QByteArray> lines = exchange->head.left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                exchange->length = request.headers.value("content-length", "0").toLongLong();
                exchange->keep = exchange->length <= m_owner->keptBodyBytes();
                exchange->headDone = true;
                data = exchange->head.mid(headerEnd + 4);
                exchange->head.clear();
            }
            HttpsTestServer::Request &request = exchange->request;
            data.truncate(exchange->length - request.bodySize);
            exchange->hash.addData(data);
            request.bodySize += data.size();
            if (exchange->keep)
                request.body.append(data);
            else if (request.body.size() < m_owner->keptBodyBytes())
                request.body.append(data.left(m_owner->keptBodyBytes() - request.body.size()));
            if (request.bodySize < exchange->length)
                return;
            request.bodySha256 = exchange->hash.result();
            QObject::disconnect(socket, &QIODevice::readyRead, socket, nullptr);
            const HttpsTestServer::Reply reply = m_owner->nextReply(request);
            if (reply.noAnswer)
                return;
            QTimer::singleShot(reply.delayMs, socket, [socket, reply] {
                QByteArray response =
                    "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
                bool hasType = false;
                for (const auto &[name, value] : reply.headers) {
                    hasType = hasType || name.compare("content-type", Qt::CaseInsensitive) == 0;
                    response += name + ": " + value + "\r\n";
                }
                if (!hasType)
                    response += "Content-Type: application/json\r\n";
                if (!reply.endlessChunk.isEmpty()) {
                    socket->write(response + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                    streamForever(socket, reply.endlessChunk, reply.chunkEveryMs);
                    return;
                }
                const qint64 length = reply.bodyFile.isEmpty() ? reply.body.size() : QFileInfo(reply.bodyFile).size();
                if (!reply.noLength)
                    response += "Content-Length: " + QByteArray::number(length) + "\r\n";
                response += "Connection: close\r\n\r\n";
                if (reply.bodyFile.isEmpty()) {
                    socket->write(response + reply.body);
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(response);
                streamFile(socket, reply.bodyFile);
            });
        });
    }

    // Chunks until the client goes away; at most about a mebibyte waits in
    // the socket, so the server's own memory stays bounded.
    static void streamForever(QSslSocket *socket, const QByteArray &chunk, int everyMs)
    {
        const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, framed] {
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 1024 * 1024)
                socket->write(framed);
        });
        timer->start(everyMs);
    }

    // The file goes out a few megabytes at a time, as the socket drains.
    static void streamFile(QSslSocket *socket, const QString &path)
    {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            socket->disconnectFromHost();
            return;
        }
        const auto pump = [socket, file] {
            constexpr qint64 buffered = 4 * 1024 * 1024;
            // Written plaintext moves on to the encrypted buffer at once:
            // both count, or a slow reader lets the whole file pile up here.
            while (!file->atEnd() && socket->bytesToWrite() + socket->encryptedBytesToWrite() < buffered)
                socket->write(file->read(1024 * 1024));
            if (file->atEnd() && file->isOpen()) {
                file->close();
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
        pump();
    }

    HttpsTestServer *m_owner;
    QSslServer *m_server = nullptr;
};

QByteArray HttpsTestServer::Request::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

HttpsTestServer::HttpsTestServer(quint16 port)
{
    (void)identity();
    m_handler = [](const Request &) {
        return Reply{.status = 404, .body = {}, .headers = {}, .delayMs = 0, .noAnswer = false};
    };
    auto *worker = new HttpsTestServerWorker(this);
    worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    QSemaphore ready;
    QMetaObject::invokeMethod(worker, [this, worker, port, &ready] {
        m_port = worker->listen(port);
        ready.release();
    });
    ready.acquire();
}

HttpsTestServer::~HttpsTestServer()
{
    m_thread.quit();
    m_thread.wait();
}

void HttpsTestServer::enqueue(const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(reply);
}

void HttpsTestServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

void HttpsTestServer::setKeptBodyBytes(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_keptBodyBytes = bytes;
}

qint64 HttpsTestServer::keptBodyBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_keptBodyBytes;
}

HttpsTestServer::Reply HttpsTestServer::nextReply(const Request &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    return m_handler(request);
}

QUrl HttpsTestServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

quint16 HttpsTestServer::port() const
{
    return m_port;
}

QList<HttpsTestServer::Request> HttpsTestServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QSslConfiguration HttpsTestServer::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({certificate()});
    return configuration;
}

const QSslCertificate &HttpsTestServer::certificate()
{
    return identity().certificate;
}

const QSslKey &HttpsTestServer::privateKey()
{
    return identity().key;
}
