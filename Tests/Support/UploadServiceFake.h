#pragma once

#include "HttpsTestServer.h"

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>

#include <optional>

// The maker's upload service behind HttpsTestServer: POST v1/upload hands
// out a ticket whose upload address is this server's /put/<n>, PUT /put/<n>
// takes the file, POST v1/upload/done releases a video. It checks that the
// requests carry the account token only as the body member "accessToken"
// (no Authorization, no device id) and that a PUT carries exactly the
// ticket's headers (Content-Length aside) and none of the application's own;
// anything else fails the running test.
class UploadServiceFake
{
public:
    explicit UploadServiceFake(std::optional<QString> token = QStringLiteral("account-token-91c2"));

    HttpsTestServer &server() { return m_server; }
    QString apiURL() const { return m_server.url(QStringLiteral("/")).toString(); }

    // The headers of the tickets handed out (as sent, Content-Length too).
    void setTicketHeaders(const QJsonObject &headers);
    // A reply in place of the next ticket.
    void scriptTicket(const HttpsTestServer::Reply &reply);
    void setPutStatus(int status);
    void setReleaseStatus(int status);

    // The public address of the n-th ticket (from 1).
    static QString publicURL(int n);

    QList<HttpsTestServer::Request> tickets() const;
    QList<HttpsTestServer::Request> puts() const;
    QList<HttpsTestServer::Request> releases() const;

private:
    HttpsTestServer::Reply handle(const HttpsTestServer::Request &request);
    QList<HttpsTestServer::Request> matching(const QByteArray &method, const QByteArray &prefix) const;

    mutable QMutex m_mutex;
    std::optional<QString> m_token;
    QJsonObject m_ticketHeaders;
    std::optional<HttpsTestServer::Reply> m_ticketReply;
    int m_putStatus = 200;
    int m_releaseStatus = 200;
    int m_tickets = 0;
    HttpsTestServer m_server;
};
