#include "AppUpdate.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#ifndef KESTOVA_UPDATE_KEY
#error "KESTOVA_UPDATE_KEY (the release signing public key, base64) must be defined"
#endif

namespace AppUpdate {

namespace {

// An optional string: absent or null leaves it out, another type fails.
bool readOptionalString(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// A whole number that fits 64 bits (JSON has one number type).
bool readOptionalInteger(const QJsonObject &object, const QString &key, std::optional<qint64> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return false;
    out = value.toInteger();
    return true;
}

// One part of a version: an optional "+" and decimal digits that fit 64
// bits; anything else is 0.
qint64 versionPart(QStringView piece)
{
    if (piece.startsWith(u'+'))
        piece = piece.mid(1);
    if (piece.isEmpty())
        return 0;
    qint64 value = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

QList<qint64> versionParts(const QString &version)
{
    qsizetype begin = 0;
    qsizetype end = version.size();
    const auto trimmed = [](QChar c) { return c == u'v' || c == u'V' || c == u' '; };
    while (begin < end && trimmed(version[begin]))
        ++begin;
    while (end > begin && trimmed(version[end - 1]))
        --end;
    const QStringView core = QStringView(version).mid(begin, end - begin);
    const QList<QStringView> dashed = core.split(u'-', Qt::SkipEmptyParts);
    QList<qint64> parts;
    if (dashed.isEmpty())
        return parts;
    for (const QStringView piece : dashed.first().split(u'.', Qt::SkipEmptyParts))
        parts.append(versionPart(piece));
    return parts;
}

} // namespace

QByteArray pinnedKey()
{
    static const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(KESTOVA_UPDATE_KEY));
    return key;
}

std::optional<QString> Release::validSHA256() const
{
    return normalizedSHA256(sha256);
}

QJsonObject Release::toJson() const
{
    QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("url"), url}};
    if (notes)
        object.insert(QStringLiteral("notes"), *notes);
    if (sha256)
        object.insert(QStringLiteral("sha256"), *sha256);
    if (size)
        object.insert(QStringLiteral("size"), *size);
    return object;
}

bool isSafeVersion(const QString &version)
{
    // Anchored at both ends: "$" alone would also accept a final line break.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-z][0-9A-Za-z.+-]{0,63}")));
    return shape.match(version).hasMatch() && !version.contains(QStringLiteral(".."));
}

std::optional<Release> parseRelease(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    if (!version.isString() || !url.isString())
        return std::nullopt;
    Release release{.version = version.toString(), .url = url.toString()};
    if (!readOptionalString(object, QStringLiteral("notes"), release.notes) ||
        !readOptionalString(object, QStringLiteral("sha256"), release.sha256) ||
        !readOptionalInteger(object, QStringLiteral("size"), release.size))
        return std::nullopt;
    if (!isSafeVersion(release.version))
        return std::nullopt;
    return release;
}

bool isNewer(const QString &candidate, const QString &current)
{
    const QList<qint64> a = versionParts(candidate);
    const QList<qint64> b = versionParts(current);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 left = a.value(i, 0);
        const qint64 right = b.value(i, 0);
        if (left != right)
            return left > right;
    }
    return false;
}

std::optional<QString> normalizedSHA256(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString digest = text->trimmed().toLower();
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!hex.match(digest).hasMatch())
        return std::nullopt;
    return digest;
}

std::optional<QUrl> installableURL(const Release &release, const TrustedURL::Hosts &hosts)
{
    return TrustedURL::allowed(release.url, hosts);
}

bool isTrustedDownloadHop(const QUrl &url, const TrustedURL::Hosts &hosts)
{
    if (TrustedURL::isAllowed(url, hosts))
        return true;
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https"))
        return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    const QString host = url.host(QUrl::EncodeUnicode).toLower();
    return !host.isEmpty() && !hosts.objectStore.isEmpty() && host.endsWith(u'.' + hosts.objectStore);
}

} // namespace AppUpdate
