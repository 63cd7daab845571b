#include "ClipID.h"

#include "Blanks.h"

namespace ClipID {

QString normalized(const QString &id)
{
    return KVSupport::Blanks::trimmed(id).toUpper();
}

bool isSafe(const QString &id)
{
    if (id.isEmpty() || id.size() > 32 || id.front() == QLatin1Char('-'))
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

bool same(const QString &a, const QString &b)
{
    return normalized(a) == normalized(b);
}

} // namespace ClipID
