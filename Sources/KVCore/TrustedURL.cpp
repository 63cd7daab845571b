#include "TrustedURL.h"

namespace TrustedURL {

const Hosts &hosts()
{
    static const Hosts maker{
        .makers = {QStringLiteral("kestova.app"), QStringLiteral("kestova.com"), QStringLiteral("veltrano.com")},
        .objectStore = QStringLiteral("r2.cloudflarestorage.com"),
    };
    return maker;
}

bool isAllowed(const QUrl &url, const Hosts &hosts)
{
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https"))
        return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    QString host = url.host(QUrl::EncodeUnicode).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return false;
    for (const QString &domain : hosts.makers) {
        if (host == domain || host.endsWith(u'.' + domain))
            return true;
    }
    return false;
}

std::optional<QUrl> allowed(const QString &text, const Hosts &hosts)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isAllowed(url, hosts))
        return std::nullopt;
    return url;
}

} // namespace TrustedURL
