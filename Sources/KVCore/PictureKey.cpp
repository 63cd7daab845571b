#include "PictureKey.h"

#include "LocalPath.h"

namespace PictureKey {

QString of(const QString &stem)
{
    const QByteArray bytes = KVSupport::LocalPath::toNative(stem);
    if (bytes == stem.toUtf8())
        return stem;
    return QString::fromLatin1(bytes.toPercentEncoding());
}

} // namespace PictureKey
