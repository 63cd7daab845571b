#include "SideBySide.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace KVSupport::SideBySide {

qsizetype parts(qsizetype amount, qsizetype perPart)
{
    const qsizetype most = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 4);
    return std::clamp<qsizetype>(amount / std::max<qsizetype>(perPart, 1), 1, most);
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
