#include "Net/HttpClient.h"

#include "Net/QtHttpClient.h"

#include <QRegularExpression>

HttpClient &HttpClient::shared()
{
    // Built on first use and kept for the life of the process: its network
    // thread must outlive every worker that may still be sending at exit.
    static QtHttpClient *const client = new QtHttpClient;
    return *client;
}

bool HttpClient::TransportError::requestMayHaveArrived() const
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownContentError: // the body file could not be opened
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return false;
    default:
        return true;
    }
}

HttpClient::DownloadResult HttpClient::download(const Download &)
{
    return {.transportError = TransportError{QNetworkReply::ProtocolUnknownError,
                                             QStringLiteral("This client can't download to a file.")}};
}

std::optional<QUrl> HttpClient::httpsURL(const QString &text)
{
    static const QRegularExpression edgeBlanks(QStringLiteral("\\A[ \\t]+|[ \\t]+\\z"));
    const QUrl url(QString(text).remove(edgeBlanks), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}
