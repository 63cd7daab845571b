#include "Updates/Updates.h"

#include "Net/HttpClient.h"

namespace Updates {

CheckResult check(HttpClient &http, const QString &updateURL, const TrustedURL::Hosts &hosts,
                  const QString &currentVersion)
{
    using Outcome = CheckResult::Outcome;
    const std::optional<QUrl> url = TrustedURL::allowed(updateURL, hosts);
    if (!url)
        return {.outcome = Outcome::Failed, .reason = QStringLiteral("untrusted update address: ") + updateURL};
    HttpClient::Request request;
    request.url = *url;
    request.timeoutSeconds = 15;
    const HttpClient::Response response = http.send(request);
    if (response.transportError)
        return {.outcome = Outcome::Failed, .reason = response.transportError->text};
    if (response.status == 404)
        return {.outcome = Outcome::NoInfo};
    if (response.status < 200 || response.status > 299)
        return {.outcome = Outcome::Failed, .reason = QStringLiteral("HTTP %1").arg(response.status)};
    const std::optional<AppUpdate::Release> release = AppUpdate::parseRelease(response.body);
    if (!release)
        return {.outcome = Outcome::Failed, .reason = QStringLiteral("unreadable manifest")};
    if (!AppUpdate::installableURL(*release, hosts) || !AppUpdate::isNewer(release->version, currentVersion))
        return {.outcome = Outcome::NoUpdate};
    return {.outcome = Outcome::Release, .release = release};
}

} // namespace Updates
