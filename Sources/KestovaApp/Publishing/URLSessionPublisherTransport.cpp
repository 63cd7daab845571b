#include "Publishing/URLSessionPublisherTransport.h"

#include <QRegularExpression>

std::optional<QUrl> URLSessionPublisherTransport::httpsURL(const QString &text)
{
    static const QRegularExpression edgeBlanks(QStringLiteral("\\A[ \\t]+|[ \\t]+\\z"));
    const QUrl url(QString(text).remove(edgeBlanks), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}
