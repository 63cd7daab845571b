#include "PostKey.h"

namespace PostKey {

QString make(const QString &stem, const QString &id)
{
    return stem + QStringLiteral("/post-") + id;
}

std::optional<Parts> parse(const QString &key)
{
    const qsizetype slash = key.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const QStringView last = QStringView(key).mid(slash + 1);
    if (!last.startsWith(u"post-") || last.endsWith(u".mp4", Qt::CaseInsensitive))
        return std::nullopt;
    return Parts{key.left(slash), last.mid(5).toString()};
}

bool isPost(const QString &key)
{
    return parse(key).has_value();
}

} // namespace PostKey
