#include "FullDisk.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace KVSupport::FullDisk {

QString sentence(const QString &folder)
{
    return QStringLiteral("The disk is full: there is no room left in “%1”.").arg(folder);
}

QString systemText()
{
    static const QString text = [] {
        const locale_t untranslated = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (!untranslated)
            return QString::fromLocal8Bit(std::strerror(ENOSPC));
        const QString words = QString::fromLocal8Bit(::strerror_l(ENOSPC, untranslated));
        ::freelocale(untranslated);
        return words;
    }();
    return text;
}

bool isReportedIn(const QString &message)
{
    return message.contains(systemText());
}

} // namespace KVSupport::FullDisk
