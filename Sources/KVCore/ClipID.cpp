#include "ClipID.h"

namespace ClipID {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString normalized(const QString &id)
{
    qsizetype begin = 0;
    qsizetype end = id.size();
    while (begin < end && isBlank(id.at(begin)))
        ++begin;
    while (end > begin && isBlank(id.at(end - 1)))
        --end;
    return id.mid(begin, end - begin).toUpper();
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
