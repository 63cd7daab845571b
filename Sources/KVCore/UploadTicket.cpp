#include "UploadTicket.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<UploadTicket> UploadTicket::parse(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto text = [&](QStringView key) -> std::optional<QString> {
        const QJsonValue value = object.value(key);
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    const std::optional<QUrl> uploadURL = https(text(u"uploadURL"));
    const std::optional<QUrl> url = https(text(u"url"));
    if (!uploadURL || !url)
        return std::nullopt;

    QMap<QString, QString> headers;
    const QJsonObject given = object.value(u"headers").toObject();
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (!it.value().isString()) {
            headers.clear();
            break;
        }
        if (it.key().toLower() != u"content-length")
            headers.insert(it.key(), it.value().toString());
    }
    return UploadTicket{.uploadURL = *uploadURL, .headers = headers, .url = *url};
}

std::optional<QUrl> UploadTicket::https(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}
