#include "Net/HttpClient.h"

#include "Net/QtHttpClient.h"

HttpClient &HttpClient::shared()
{
    // Built on first use and kept for the life of the process: its network
    // thread must outlive every worker that may still be sending at exit.
    static QtHttpClient *const client = new QtHttpClient;
    return *client;
}

HttpClient::DownloadResult HttpClient::download(const Download &)
{
    return {.transportError = TransportError{QNetworkReply::ProtocolUnknownError,
                                             QStringLiteral("This client can't download to a file.")}};
}
