#include "SideBySide.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace KVSupport::SideBySide {

qsizetype parts(qsizetype amount, qsizetype perPart)
{
    const qsizetype wanted = amount / std::max<qsizetype>(perPart, 1);
    if (wanted <= 1)
        return 1; // the usual answer, for small work: no question to the system
    static const qsizetype most = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 4);
    return std::min(wanted, most);
}

void copy(char *to, const char *from, qsizetype size)
{
    constexpr qsizetype perPart = 1024 * 1024;
    const qsizetype count = parts(size, perPart);
    run(count, [=](qsizetype part) {
        const qsizetype begin = size * part / count;
        const qsizetype end = size * (part + 1) / count;
        std::memcpy(to + begin, from + begin, size_t(end - begin));
    });
}

} // namespace KVSupport::SideBySide
