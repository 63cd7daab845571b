#include "Net/QtHttpClient.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &promise] {
                Response response;
                if (!noHttpReply(*reply)) {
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
