#include "LegacyLooks.h"

#include <QHash>

namespace LegacyLooks {

std::optional<QString> templateFor(const QString &id)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("ink"), QStringLiteral("boxed")},       {QStringLiteral("classic"), QStringLiteral("boxed")},
        {QStringLiteral("beige"), QStringLiteral("editorial")}, {QStringLiteral("dim"), QStringLiteral("cinematic")},
        {QStringLiteral("teal"), QStringLiteral("lowerthird")},
    };
    const auto found = table.constFind(id);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace LegacyLooks
