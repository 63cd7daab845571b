#include "Net/QtHttpClient.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

using Clock = std::chrono::steady_clock;

struct QtHttpClient::Wait
{
    std::mutex lock;
    std::condition_variable wake;
    bool abandoned = false;

    void abandon()
    {
        {
            std::lock_guard locked(lock);
            abandoned = true;
        }
        wake.notify_all();
    }
};

namespace {

// Redirects followed across hosts, each looked up anew; Qt counts those
// it follows on one host itself.
constexpr int maxHops = 10;

// One value a caller waits for.
template <class T>
struct Awaited : QtHttpClient::Wait
{
    std::optional<T> value;
    // The reply to abort when the caller stops waiting; client thread only.
    QPointer<QNetworkReply> reply;

    void set(T kept)
    {
        {
            std::lock_guard locked(lock);
            if (value)
                return;
            value = std::move(kept);
        }
        wake.notify_all();
    }

    enum class Ended { done, abandoned, late };
    Ended waitUntil(Clock::time_point until)
    {
        std::unique_lock locked(lock);
        wake.wait_until(locked, until, [this] { return value.has_value() || abandoned; });
        if (value)
            return Ended::done;
        return abandoned ? Ended::abandoned : Ended::late;
    }
};

Clock::time_point after(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double secondsLeft(Clock::time_point until)
{
    return std::max(0.001, std::chrono::duration<double>(until - Clock::now()).count());
}

HttpClient::TransportError quitting()
{
    return {QNetworkReply::OperationCanceledError, QStringLiteral("The program is quitting, so the request was stopped.")};
}

HttpClient::TransportError tooLong(double deadlineSeconds)
{
    return {QNetworkReply::OperationCanceledError,
            QStringLiteral("The request took longer than %1 seconds, so it was stopped.")
                .arg(QString::number(deadlineSeconds, 'g', 4)),
            HttpClient::TransportError::Limit::deadline};
}

// Where a redirect points, with the host name in place of the address the
// request went to.
QUrl namedTarget(const QUrl &target, const QUrl &sent, const QUrl &named)
{
    QUrl result = target;
    if (target.host() == sent.host() && target.port() == sent.port())
        result.setHost(named.host());
    return result;
}

// Same scheme, host and port: Qt may follow it on the same address.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// The request the manager is given: the address in place of the name, which
// still goes out as the Host header and the name the certificate must hold.
QNetworkRequest addressed(const QUrl &url, const std::optional<QHostAddress> &address,
                          const std::optional<QSslConfiguration> &ssl, double idleSeconds)
{
    QUrl target = url;
    if (address)
        target.setHost(address->toString());
    QNetworkRequest request(target);
    if (ssl)
        request.setSslConfiguration(*ssl);
    if (address) {
        request.setPeerVerifyName(url.host());
        QByteArray host = QUrl::toAce(url.host());
        const int port = url.port();
        if (port != -1 && port != (url.scheme() == u"https" ? 443 : 80))
            host += ':' + QByteArray::number(port);
        request.setRawHeader("Host", host);
        // HTTP/2 would name the address in its ":authority" and leave the
        // Host header out; HTTP/1.1 carries the name.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    request.setTransferTimeout(std::max(1, static_cast<int>(std::lround(idleSeconds * 1000))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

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
    HttpClient::TransportError::Limit limit = HttpClient::TransportError::Limit::none;
};

// Stops `reply` once its body passes `maxBytes` (announced or received) or
// after `secondsLeft`, the end of the request's `deadlineSeconds`; `stopped`
// then says which.
void bound(QNetworkReply *reply, qint64 maxBytes, double deadlineSeconds, double secondsLeft,
           const std::shared_ptr<Stopped> &stopped)
{
    using Limit = HttpClient::TransportError::Limit;
    const auto stop = [reply, stopped](const QString &sentence, Limit limit) {
        if (!stopped->sentence.isEmpty() || reply->isFinished())
            return;
        stopped->sentence = sentence;
        stopped->limit = limit;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [stop, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            stop(QStringLiteral("The reply was larger than %1 MiB, so it was not read.")
                     .arg(QString::number(double(maxBytes) / (1024 * 1024), 'g', 3)),
                 Limit::size);
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [stop, deadlineSeconds] {
        stop(tooLong(deadlineSeconds).text, Limit::deadline);
    });
    deadline->start(std::chrono::milliseconds(std::max<qint64>(1, std::llround(secondsLeft * 1000))));
}


// A redirect to another host: the caller looks it up and goes on there.
struct Hop
{
    QUrl url;
    int status = 0;
};

// How one exchange ended: an answer (or a failure), or a hop.
struct Exchange
{
    HttpClient::Response response{};
    std::optional<Hop> hop{};
};

// On the client's thread: sends `request` to `address` (its own host when
// none) and keeps the outcome in `wait`.
void startExchange(QNetworkAccessManager &manager, const std::optional<QSslConfiguration> &ssl,
                   const HttpClient::Request &request, const std::optional<QHostAddress> &address,
                   double secondsLeft, const std::shared_ptr<Awaited<Exchange>> &wait)
{
    QNetworkRequest networkRequest = addressed(request.url, address, ssl, request.timeoutSeconds);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkReply *reply = nullptr;
    if (request.bodyFile.isEmpty()) {
        reply = manager.sendCustomRequest(networkRequest, request.method, request.body);
    } else {
        auto file = std::make_unique<QFile>(request.bodyFile);
        if (!file->open(QIODevice::ReadOnly)) {
            Exchange unsent;
            unsent.response.transportError =
                HttpClient::TransportError{QNetworkReply::UnknownContentError, file->errorString()};
            wait->set(std::move(unsent));
            return;
        }
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        reply = manager.sendCustomRequest(networkRequest, request.method, file.get());
        file.release()->setParent(reply); // lives as long as the upload
    }
    wait->reply = reply;
    auto stopped = std::make_shared<Stopped>();
    bound(reply, request.maxBodyBytes, request.deadline(), secondsLeft, stopped);
    auto hop = std::make_shared<std::optional<Hop>>();
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, stopped, hop, sent = networkRequest.url(), named = request.url](const QUrl &target) {
                         const QUrl next = namedTarget(target, sent, named);
                         if (named.scheme() == u"https" && next.scheme() != u"https") {
                             stopped->sentence = QStringLiteral(
                                 "The reply redirected to an address that is not https, so it was not followed.");
                             reply->abort();
                         } else if (sameOrigin(next, named)) {
                             Q_EMIT reply->redirectAllowed();
                         } else {
                             *hop = Hop{next, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()};
                             reply->abort();
                         }
                     });
    // The body is gathered here as it arrives, in pieces (no copy as it
    // grows), with at most a mebibyte waiting inside Qt: a flood faster
    // than this thread reads would otherwise queue up far beyond the size
    // cap.
    auto body = std::make_shared<QByteArrayList>();
    reply->setReadBufferSize(1024 * 1024);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, stopped] {
        const QByteArray piece = reply->readAll();
        if (stopped->sentence.isEmpty())
            body->append(piece);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, stopped, body, hop, wait] {
        Exchange exchange;
        if (*hop) {
            exchange.hop = *hop;
        } else if (!stopped->sentence.isEmpty()) {
            exchange.response.transportError =
                HttpClient::TransportError{QNetworkReply::OperationCanceledError, stopped->sentence, stopped->limit};
        } else if (!noHttpReply(*reply)) {
            exchange.response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            exchange.response.headers = reply->rawHeaderPairs();
            body->append(reply->readAll());
            exchange.response.body = body->join();
        } else {
            exchange.response.transportError = HttpClient::TransportError{reply->error(), reply->errorString()};
        }
        reply->deleteLater();
        wait->set(std::move(exchange));
    });
}

// Stops waiting for `wait`: its reply is aborted on the client's thread.
template <class T>
void abortReply(QNetworkAccessManager *manager, const std::shared_ptr<Awaited<T>> &wait)
{
    QMetaObject::invokeMethod(
        manager,
        [wait] {
            if (wait->reply)
                wait->reply->abort();
        },
        Qt::QueuedConnection);
}

HttpClient::Response failed(const HttpClient::TransportError &error)
{
    HttpClient::Response response;
    response.transportError = error;
    return response;
}

} // namespace

QtHttpClient::QtHttpClient(std::optional<QSslConfiguration> ssl, Lookup lookup)
    : m_ssl(std::move(ssl)), m_lookup(std::move(lookup)), m_manager(new QNetworkAccessManager)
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

QList<QHostAddress> QtHttpClient::systemLookup(const QString &hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    QList<QHostAddress> addresses;
    if (::getaddrinfo(hostName.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        const QHostAddress address(entry->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

bool QtHttpClient::enlist(const std::shared_ptr<Wait> &wait)
{
    std::lock_guard locked(m_waitsLock);
    if (m_quitting)
        return false;
    std::erase_if(m_waits, [](const std::weak_ptr<Wait> &kept) { return kept.expired(); });
    m_waits.push_back(wait);
    return true;
}

void QtHttpClient::quit()
{
    std::vector<std::shared_ptr<Wait>> waiting;
    {
        std::lock_guard locked(m_waitsLock);
        m_quitting = true;
        for (const std::weak_ptr<Wait> &kept : m_waits)
            if (std::shared_ptr<Wait> wait = kept.lock())
                waiting.push_back(std::move(wait));
        m_waits.clear();
    }
    for (const std::shared_ptr<Wait> &wait : waiting)
        wait->abandon();
}

std::variant<std::optional<QHostAddress>, HttpClient::TransportError>
QtHttpClient::address(const QUrl &url, Clock::time_point until, AtQuit atQuit)
{
    QHostAddress literal;
    if (url.host().isEmpty() || literal.setAddress(url.host()))
        return std::optional<QHostAddress>();
    const QString name = QString::fromLatin1(QUrl::toAce(url.host()));
    auto wait = std::make_shared<Awaited<QList<QHostAddress>>>();
    if (atQuit == AtQuit::abandon && !enlist(wait))
        return quitting();
    // Detached: a resolver may never answer, and nothing is to wait for it.
    std::thread([lookup = m_lookup, name, wait] { wait->set(lookup(name)); }).detach();
    switch (wait->waitUntil(until)) {
    case Awaited<QList<QHostAddress>>::Ended::abandoned:
        return quitting();
    case Awaited<QList<QHostAddress>>::Ended::late:
        return TransportError{QNetworkReply::HostNotFoundError,
                              QStringLiteral("Looking up %1 took too long, so nothing was sent.").arg(name)};
    case Awaited<QList<QHostAddress>>::Ended::done:
        break;
    }
    const QList<QHostAddress> found = *wait->value; // kept once, never changed
    if (found.isEmpty())
        return TransportError{QNetworkReply::HostNotFoundError, QStringLiteral("Host %1 not found").arg(name)};
    const auto v4 = std::find_if(found.cbegin(), found.cend(), [](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    });
    return std::optional<QHostAddress>(v4 != found.cend() ? *v4 : found.first());
}

HttpClient::Response QtHttpClient::send(const Request &request)
{
    // Waiting on our own thread would never end.
    if (QThread::currentThread() == &m_thread)
        return {};
    const Clock::time_point until = after(request.deadline());
    Request hop = request;
    for (int hops = 0;; ++hops) {
        if (hops > maxHops)
            return failed({QNetworkReply::TooManyRedirectsError,
                           QStringLiteral("The request was redirected too often, so it was stopped.")});
        const auto address = this->address(hop.url, until, hop.atQuit);
        if (const TransportError *error = std::get_if<TransportError>(&address))
            return failed(*error);
        auto wait = std::make_shared<Awaited<Exchange>>();
        if (hop.atQuit == AtQuit::abandon && !enlist(wait))
            return failed(quitting());
        QMetaObject::invokeMethod(
            m_manager,
            [manager = m_manager, ssl = m_ssl, hop, address = std::get<0>(address), left = secondsLeft(until),
             wait] { startExchange(*manager, ssl, hop, address, left, wait); },
            Qt::QueuedConnection);
        // The client's thread keeps the deadline itself; the margin here only
        // covers a thread that can't answer.
        const auto ended = wait->waitUntil(until + std::chrono::seconds(1));
        if (ended != Awaited<Exchange>::Ended::done) {
            abortReply(m_manager, wait);
            return failed(ended == Awaited<Exchange>::Ended::abandoned ? quitting() : tooLong(request.deadline()));
        }
        const Exchange exchange = *wait->value;
        if (!exchange.hop)
            return exchange.response;
        // As Qt follows a redirect: 303, and 301 or 302 after a POST, fetch
        // the new address without the body.
        const int status = exchange.hop->status;
        if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST")) {
            hop.method = "GET";
            hop.body.clear();
            hop.bodyFile.clear();
        }
        hop.url = exchange.hop->url;
    }
}

namespace {

// How one hop of a download ended: the result, or a redirect to another
// host that the caller looks up and goes on to.
struct Fetched
{
    HttpClient::DownloadResult result{};
    std::optional<QUrl> hop{};
};

// One hop of a download on the client's thread: the reply, the ".part" file
// it fills and what ended it. Deletes itself once the outcome is kept.
class FileDownload : public QObject
{
public:
    // `url` is this hop's, sent to `address` when there is one; the hop may
    // take `secondsLeft` of the download's whole time.
    FileDownload(const HttpClient::Download &download, QUrl url, std::optional<QHostAddress> address,
                 double secondsLeft, std::shared_ptr<Awaited<Fetched>> wait)
        : m_download(download), m_url(std::move(url)), m_address(std::move(address)), m_secondsLeft(secondsLeft),
          m_wait(std::move(wait)), m_part(download.destination + QStringLiteral(".part"))
    {
    }

    void start(QNetworkAccessManager &manager, const std::optional<QSslConfiguration> &ssl)
    {
        if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_result.fileError = m_part.fileName() + QStringLiteral(": ") + m_part.errorString();
            finish();
            return;
        }
        QNetworkRequest request = addressed(m_url, m_address, ssl, m_download.idleSeconds);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        m_reply = manager.get(request);
        m_reply->setParent(this);
        m_wait->reply = m_reply;
        // Bounded: the body is written out as it arrives, never gathered.
        m_reply->setReadBufferSize(1024 * 1024);
        connect(m_reply, &QNetworkReply::redirected, this, [this, sent = request.url()](const QUrl &target) {
            const QUrl next = namedTarget(target, sent, m_url);
            if (!m_download.allowHop || !m_download.allowHop(next)) {
                m_result.refusedHop = next;
                m_reply->abort();
            } else if (sameOrigin(next, m_url)) {
                Q_EMIT m_reply->redirectAllowed();
            } else {
                m_hop = next;
                m_reply->abort();
            }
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
        QTimer::singleShot(std::chrono::milliseconds(std::llround(m_secondsLeft * 1000)), this, [this] {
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
        if (!m_hop && !m_result.refusedHop && !m_result.tooLarge && !m_result.fileError) {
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
        const bool keep = !m_hop && isSuccess() && !m_result.transportError && !m_result.refusedHop && !m_result.tooLarge &&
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
        m_wait->set(Fetched{m_result, m_hop});
        deleteLater();
    }

    const HttpClient::Download m_download;
    const QUrl m_url;
    const std::optional<QHostAddress> m_address;
    const double m_secondsLeft;
    const std::shared_ptr<Awaited<Fetched>> m_wait;
    std::optional<QUrl> m_hop;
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
    const Clock::time_point until = after(download.totalSeconds);
    QUrl url = download.url;
    for (int hops = 0;; ++hops) {
        if (hops > maxHops)
            return {.transportError = TransportError{QNetworkReply::TooManyRedirectsError,
                                                     QStringLiteral("The download was redirected too often.")}};
        const auto address = this->address(url, until, AtQuit::abandon);
        if (const TransportError *error = std::get_if<TransportError>(&address))
            return {.transportError = *error};
        auto wait = std::make_shared<Awaited<Fetched>>();
        if (!enlist(wait))
            return {.transportError = quitting()};
        QMetaObject::invokeMethod(
            m_manager,
            [manager = m_manager, ssl = m_ssl, download, url, address = std::get<0>(address),
             left = secondsLeft(until), wait] {
                (new FileDownload(download, url, address, left, wait))->start(*manager, ssl);
            },
            Qt::QueuedConnection);
        const auto ended = wait->waitUntil(until + std::chrono::seconds(1));
        if (ended != Awaited<Fetched>::Ended::done) {
            abortReply(m_manager, wait);
            return {.transportError = ended == Awaited<Fetched>::Ended::abandoned
                                          ? quitting()
                                          : TransportError{QNetworkReply::TimeoutError,
                                                           QStringLiteral("The download took longer than %1 seconds.")
                                                               .arg(download.totalSeconds)}};
        }
        const Fetched fetched = *wait->value;
        if (!fetched.hop)
            return fetched.result;
        url = *fetched.hop;
    }
}
