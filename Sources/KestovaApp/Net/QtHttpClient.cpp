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

QtHttpClient::QtHttpClient(const QSslConfiguration &ssl) : m_ssl(ssl), m_manager(new QNetworkAccessManager)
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
            networkRequest.setSslConfiguration(m_ssl);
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
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, stopped, &promise] {
                Response response;
                if (!stopped->sentence.isEmpty()) {
                    response.transportError = TransportError{QNetworkReply::OperationCanceledError, stopped->sentence};
                } else if (!noHttpReply(*reply)) {
                    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    response.headers = reply->rawHeaderPairs();
                    response.body = reply->readAll();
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
