#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The live publisher transport.
class URLSessionPublisherTransport
{
public:
    // The one test of a usable HTTPS address: spaces and tabs trimmed at both
    // ends (line breaks are kept), the scheme "https" in any letter case and
    // a non-empty host.
    static std::optional<QUrl> httpsURL(const QString &text);
};
