#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Which addresses count as the maker's own. Hosts are compared lower-case in
// their ASCII (ACE) form, so a look-alike international name never matches.
namespace TrustedURL {

struct Hosts
{
    // The maker's domains, lower case, no trailing dot; each one and its
    // subdomains are the maker's.
    QStringList makers;
    // The object store that holds the release archives: only hosts below it
    // (never the bare domain) may serve a download.
    QString objectStore;
};

// The maker's hosts, in one place.
const Hosts &hosts();

// True when `url` is https, carries no user or password, and its host (one
// trailing dot dropped) is a maker domain or below one.
bool isAllowed(const QUrl &url, const Hosts &hosts = TrustedURL::hosts());

// `text`, trimmed of white space and parsed strictly, when `isAllowed`
// accepts it.
std::optional<QUrl> allowed(const QString &text, const Hosts &hosts = TrustedURL::hosts());

} // namespace TrustedURL
