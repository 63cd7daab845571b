#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// The upload service's answer to a request for an upload: where to PUT the
// file, with which headers, and under which public address it is then found.
struct UploadTicket
{
    QUrl uploadURL{};
    QMap<QString, QString> headers{}; // never a Content-Length, in any letter case
    QUrl url{};

    bool operator==(const UploadTicket &) const = default;

    // A JSON object with "uploadURL" and "url" (HTTPS texts) and optionally
    // "headers" (an object of texts, else no headers at all); nothing when
    // either address is missing or unusable.
    static std::optional<UploadTicket> parse(const QByteArray &bytes);

    // The text as it stands (nothing trimmed) when it is an address with the
    // scheme https in any letter case and a host.
    static std::optional<QUrl> https(const std::optional<QString> &text);
};
