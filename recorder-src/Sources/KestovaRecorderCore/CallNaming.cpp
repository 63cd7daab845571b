#include "CallNaming.h"

#include "CallCatalog.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace CallNaming {

QString appName(const std::optional<CallSource> &source)
{
    static const QHash<QString, QString> shortNames{
        {u"zoom"_s, u"Zoom"_s},
        {u"teams"_s, u"Teams"_s},
        {u"facetime"_s, u"FaceTime"_s},
        {u"meet-pwa"_s, u"Google Meet"_s},
    };
    const QString fallback = u"Call"_s;
    if (!source || source->kind == CallSource::Kind::manual)
        return fallback;
    if (const std::optional<CallAppFamily> family = CallCatalog::family(source->bundleID))
        return shortNames.value(family->id, family->name);
    return source->app.isEmpty() ? fallback : source->app;
}

QString name(const std::optional<CallSource> &source, const QDateTime &startedAt, const QTimeZone &zone)
{
    // The C locale has the English day abbreviations and never follows the
    // user's language.
    const QString when = QLocale::c().toString(startedAt.toTimeZone(zone), u"ddd HH:mm"_s);
    return appName(source) + u" \u00B7 "_s + when;
}

} // namespace CallNaming
