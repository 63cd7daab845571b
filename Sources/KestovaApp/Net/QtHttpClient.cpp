#include "Net/QtHttpClient.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>
#include <future>
#include <memory>

namespace {

// Errors below 100 are the network layer's own (refused connection, time-out,
// TLS failure, cancellation, too many or refused redirects): no HTTP reply
// reached us. Higher codes only describe an HTTP status we did receive.
bool noHttpReply(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
           (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError);
}

// Why this client stopped a reply itself; empty while it has not.
struct Stopped
{
    QString sentence;
};

// Stops `reply` once its body passes `maxBytes` (announced or received) or
// the exchange outlasts `deadlineSeconds`; `stopped` then says which.
void bound(QNetworkReply *reply, qint64 maxBytes, double deadlineSeconds, const std::shared_ptr<Stopped> &stopped)
{
    const auto stop = [reply, stopped](const QString &sentence) {
        if (!stopped->sentence.isEmpty() || reply->isFinished())
            return;
        stopped->sentence = sentence;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [stop, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            stop(QStringLiteral("The reply was larger than %1 MiB, so it was not read.")
                     .arg(QString::number(double(maxBytes) / (1024 * 1024), 'g', 3)));
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [stop, deadlineSeconds] {
        stop(QStringLiteral("The request took longer than %1 seconds, so it was stopped.")
                 .arg(QString::number(deadlineSeconds, 'g', 4)));
    });
    deadline->start(std::chrono::milliseconds(std::max<qint64>(1, std::llround(deadlineSeconds * 1000))));
}

} // namespace

QtHttpClient::QtHttpClient(std::optional<QSslConfiguration> ssl)
    : m_ssl(std::move(ssl)), m_manager(new QNetworkAccessManager)
{
    m_thread.setObjectName(QStringLiteral("kestova-http"));
    m_manager->moveToThread(&m_thread);
    m_thread.start();
}

QtHttpClient::~QtHttpClient()
{
    QMetaObject::invokeMethod(
        m_manager, [manager = m_manager] { delete manager; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

HttpClient::Response QtHttpClient::send(const Request &request)
{
    // Waiting on our own thread would never end.
    if (QThread::currentThread() == &m_thread)
        return {};

    std::promise<Response> promise;
    std::future<Response> future = promise.get_future();
    QMetaObject::invokeMethod(
        m_manager,
        [this, &request, &promise] {
            QNetworkRequest networkRequest(request.url);
            if (m_ssl)
                networkRequest.setSslConfiguration(*m_ssl);
            networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                        QNetworkRequest::NoLessSafeRedirectPolicy);
            networkRequest.setTransferTimeout(
                std::max(1, static_cast<int>(std::lround(request.timeoutSeconds * 1000))));
            for (const auto &[name, value] : request.headers)
                networkRequest.setRawHeader(name, value);
            QNetworkReply *reply = nullptr;
            if (request.bodyFile.isEmpty()) {
                reply = m_manager->sendCustomRequest(networkRequest, request.method, request.body);
            } else {
                auto file = std::make_unique<QFile>(request.bodyFile);
                if (!file->open(QIODevice::ReadOnly)) {
                    Response unsent;
                    unsent.transportError = TransportError{QNetworkReply::UnknownContentError, file->errorString()};
                    promise.set_value(std::move(unsent));
                    return;
                }
                networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
                reply = m_manager->sendCustomRequest(networkRequest, request.method, file.get());
                file.release()->setParent(reply); // lives as long as the upload
            }
            auto stopped = std::make_shared<Stopped>();
            bound(reply, request.maxBodyBytes, request.deadline(), stopped);
            // The body is gathered here as it arrives, in pieces (no copy
            // as it grows), with at most a mebibyte waiting inside Qt: a
            // flood faster than this thread reads would otherwise queue up
            // far beyond the size cap.
            auto body = std::make_shared<QByteArrayList>();
            reply->setReadBufferSize(1024 * 1024);
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, stopped] {
                const QByteArray piece = reply->readAll();
                if (stopped->sentence.isEmpty())
                    body->append(piece);
            });
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, stopped, body, &promise] {
                Response response;
                if (!stopped->sentence.isEmpty()) {
                    response.transportError = TransportError{QNetworkReply::OperationCanceledError, stopped->sentence};
                } else if (!noHttpReply(*reply)) {
                    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    response.headers = reply->rawHeaderPairs();
                    body->append(reply->readAll());
                    response.body = body->join();
                } else {
                    response.transportError = TransportError{reply->error(), reply->errorString()};
                }
                reply->deleteLater();
                promise.set_value(std::move(response));
            });
        },
        Qt::QueuedConnection);
    return future.get();
}

namespace {

// One download on the client's thread: the reply, the ".part" file it fills
// and what ended it. Deletes itself once the promise is kept.
class FileDownload : public QObject
{
public:
    FileDownload(const HttpClient::Download &download, std::promise<HttpClient::DownloadResult> &promise)
        : m_download(download), m_promise(promise), m_part(download.destination + QStringLiteral(".part"))
    {
    }

    void start(QNetworkAccessManager &manager, const std::optional<QSslConfiguration> &ssl)
    {
        if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_result.fileError = m_part.fileName() + QStringLiteral(": ") + m_part.errorString();
            finish();
            return;
        }
        QNetworkRequest request(m_download.url);
        if (ssl)
            request.setSslConfiguration(*ssl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setTransferTimeout(std::max(1, static_cast<int>(std::lround(m_download.idleSeconds * 1000))));
        m_reply = manager.get(request);
        m_reply->setParent(this);
        // Bounded: the body is written out as it arrives, never gathered.
        m_reply->setReadBufferSize(1024 * 1024);
        connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &target) {
            if (m_download.allowHop && m_download.allowHop(target)) {
                Q_EMIT m_reply->redirectAllowed();
                return;
            }
            m_result.refusedHop = target;
            m_reply->abort();
        });
        connect(m_reply, &QNetworkReply::readyRead, this, &FileDownload::write);
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // Without a Content-Length Qt still reports a total at the end
            // (what arrived): no fraction is known before then.
            const bool announced = m_reply->header(QNetworkRequest::ContentLengthHeader).isValid();
            if (announced && total >= 1 && m_download.progress && isSuccess())
                m_download.progress(std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
        });
        connect(m_reply, &QNetworkReply::finished, this, &FileDownload::finished);
        QTimer::singleShot(std::chrono::milliseconds(std::llround(m_download.totalSeconds * 1000)), this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
    }

private:
    bool isSuccess() const
    {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status < 300;
    }

    void write()
    {
        if (!isSuccess()) {
            m_reply->readAll(); // an error page is not kept
            return;
        }
        const QByteArray data = m_reply->readAll();
        m_received += data.size();
        if (m_download.maxBytes > 0 && m_received > m_download.maxBytes) {
            m_result.tooLarge = true;
            m_reply->abort();
            return;
        }
        if (m_part.write(data) != data.size() && !m_result.fileError) {
            m_result.fileError = m_part.fileName() + QStringLiteral(": ") + m_part.errorString();
            m_reply->abort();
        }
    }

    void finished()
    {
        if (!m_result.refusedHop && !m_result.tooLarge && !m_result.fileError) {
            if (m_timedOut) {
                m_result.transportError = HttpClient::TransportError{
                    QNetworkReply::TimeoutError,
                    QStringLiteral("The download took longer than %1 seconds.").arg(m_download.totalSeconds)};
            } else if (noHttpReply(*m_reply)) {
                m_result.transportError = HttpClient::TransportError{m_reply->error(), m_reply->errorString()};
            } else {
                m_result.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (isSuccess())
                    write();
            }
        }
        m_part.close();
        const bool keep = isSuccess() && !m_result.transportError && !m_result.refusedHop && !m_result.tooLarge &&
                          !m_result.fileError && m_part.error() == QFileDevice::NoError;
        if (keep) {
            QFile::remove(m_download.destination);
            QFile part(m_part.fileName());
            if (!part.rename(m_download.destination))
                m_result.fileError = m_download.destination + QStringLiteral(": ") + part.errorString();
        }
        if (!keep || m_result.fileError)
            QFile::remove(m_part.fileName());
        finish();
    }

    void finish()
    {
        m_promise.set_value(m_result);
        deleteLater();
    }

    const HttpClient::Download m_download;
    std::promise<HttpClient::DownloadResult> &m_promise;
    QFile m_part;
    QNetworkReply *m_reply = nullptr;
    HttpClient::DownloadResult m_result;
    qint64 m_received = 0;
    bool m_timedOut = false;
};

} // namespace

HttpClient::DownloadResult QtHttpClient::download(const Download &download)
{
    if (QThread::currentThread() == &m_thread)
        return HttpClient::download(download);
    std::promise<DownloadResult> promise;
    std::future<DownloadResult> future = promise.get_future();
    QMetaObject::invokeMethod(
        m_manager, [this, &download, &promise] { (new FileDownload(download, promise))->start(*m_manager, m_ssl); },
        Qt::QueuedConnection);
    return future.get();
}
