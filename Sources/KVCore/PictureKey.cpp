#include "PictureKey.h"

#include "LocalPath.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace PictureKey {

namespace {

const QString digestPrefix = QStringLiteral("sha256-");

// A picture is written through a hidden temporary file beside it,
// "." + key + ".jpg." + a UUID of 36 characters (PrivateFile), and no name
// may be longer than 255 bytes: a longer stem never had a picture kept.
constexpr qsizetype longestPlainKey = 255 - 1 - 5 - 36;

bool looksLikeADigest(const QString &stem)
{
    static const QRegularExpression shape(QStringLiteral("^sha256-[0-9a-f]{64}$"));
    return shape.match(stem).hasMatch();
}

} // namespace

QString of(const QString &stem)
{
    const QByteArray bytes = KVSupport::LocalPath::toNative(stem);
    if (bytes == stem.toUtf8() && bytes.size() <= longestPlainKey && !looksLikeADigest(stem))
        return stem;
    return digestPrefix + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace PictureKey
