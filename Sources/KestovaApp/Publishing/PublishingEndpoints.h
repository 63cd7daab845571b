#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

// Where publishing talks to: Buffer's GraphQL endpoint (the root of its API
// host) and the temporary file host. The defaults are the live services;
// tests put the addresses of their loopback fakes in their place.
struct PublishingEndpoints
{
    QUrl buffer = QUrl(QStringLiteral("https://api.buffer.com"));
    QUrl temporaryHost = QUrl(QStringLiteral("https://litterbox.catbox.moe/resources/internals/api.php"));
    // Addresses on this domain or a subdomain of it are the temporary host's.
    QString temporaryHostDomain = QStringLiteral("catbox.moe");
};

// The publishing subsystem's log. It never carries the Buffer key, the
// account token, a ticket's address or its headers.
Q_DECLARE_LOGGING_CATEGORY(lcPublishing)
