#include "DayPlan.h"

#include "Graphemes.h"

#include <QJsonArray>

#include <algorithm>

namespace {

QString noon()
{
    return QStringLiteral("12:00");
}

DayPlan week(const QString &sun, const QString &mon, const QString &tue, const QString &wed, const QString &thu,
             const QString &fri, const QString &sat)
{
    return DayPlan({{1, sun}, {2, mon}, {3, tue}, {4, wed}, {5, thu}, {6, fri}, {7, sat}}, noon());
}

// Lower-case three-letter day name → weekday number.
std::optional<int> dayNumber(const QString &name)
{
    static const QMap<QString, int> dayNames{
        {QStringLiteral("sun"), 1}, {QStringLiteral("mon"), 2}, {QStringLiteral("tue"), 3}, {QStringLiteral("wed"), 4},
        {QStringLiteral("thu"), 5}, {QStringLiteral("fri"), 6}, {QStringLiteral("sat"), 7}};
    const auto found = dayNames.constFind(name);
    if (found == dayNames.cend())
        return std::nullopt;
    return *found;
}

// An optionally signed run of ASCII digits. Values beyond any hour or minute
// read as out of range instead of wrapping, however long the run.
std::optional<qint64> signedInteger(QStringView piece)
{
    bool negative = false;
    if (piece.startsWith(u'+') || piece.startsWith(u'-')) {
        negative = piece.front() == u'-';
        piece = piece.mid(1);
    }
    if (piece.isEmpty())
        return std::nullopt;
    constexpr qint64 beyondRange = 1000;
    qint64 value = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min(value * 10 + (c.unicode() - u'0'), beyondRange);
    }
    return negative ? -value : value;
}

bool isHorizontalSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

DayPlan::DayPlan() : DayPlan({}, noon()) {}

DayPlan::DayPlan(const QMap<int, QString> &given, const QString &fallback)
{
    const QString base = hhmm(fallback) ? fallback : noon();
    for (int day = 1; day <= 7; ++day) {
        const auto text = given.constFind(day);
        hours.insert(day, text != given.cend() && hhmm(*text) ? *text : base);
    }
}

DayPlan DayPlan::every(const QString &text)
{
    return DayPlan({}, text);
}

const DayPlan &DayPlan::defaultPlan()
{
    static const DayPlan plan = every(noon());
    return plan;
}

const QMap<QString, DayPlan> &DayPlan::platformDefaults()
{
    static const QMap<QString, DayPlan> table{
        {QStringLiteral("linkedin"),
         week(QStringLiteral("22:00"), QStringLiteral("22:00"), QStringLiteral("16:00"), QStringLiteral("16:00"),
              QStringLiteral("17:00"), QStringLiteral("15:00"), QStringLiteral("09:00"))},
        {QStringLiteral("tiktok"),
         week(QStringLiteral("09:00"), QStringLiteral("13:00"), QStringLiteral("06:00"), QStringLiteral("22:00"),
              QStringLiteral("13:00"), QStringLiteral("18:00"), QStringLiteral("17:00"))},
        {QStringLiteral("youtube"),
         week(QStringLiteral("19:00"), QStringLiteral("20:00"), QStringLiteral("20:00"), QStringLiteral("19:00"),
              QStringLiteral("19:00"), QStringLiteral("16:00"), QStringLiteral("19:00"))},
        {QStringLiteral("instagram"),
         week(QStringLiteral("21:00"), QStringLiteral("19:00"), QStringLiteral("19:00"), QStringLiteral("12:00"),
              QStringLiteral("09:00"), QStringLiteral("22:00"), QStringLiteral("21:00"))},
        {QStringLiteral("facebook"),
         week(QStringLiteral("10:00"), QStringLiteral("21:00"), QStringLiteral("08:00"), QStringLiteral("08:00"),
              QStringLiteral("09:00"), QStringLiteral("08:00"), QStringLiteral("22:00"))},
    };
    return table;
}

const QStringList &DayPlan::shortNames()
{
    static const QStringList names{QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                                   QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                                   QStringLiteral("Sat")};
    return names;
}

DayPlan DayPlan::defaultPlan(const QString &platform)
{
    return platformDefaults().value(platform, defaultPlan());
}

std::optional<DayPlan::HourMinute> DayPlan::hhmm(QStringView text)
{
    while (!text.isEmpty() && isHorizontalSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isHorizontalSpace(text.back()))
        text.chop(1);

    QList<QStringView> pieces;
    for (const QStringView piece : text.split(u':'))
        if (!piece.isEmpty())
            pieces.append(piece);
    if (pieces.size() != 2)
        return std::nullopt;

    const std::optional<qint64> hour = signedInteger(pieces[0]);
    const std::optional<qint64> minute = signedInteger(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || pieces[1].size() != 2)
        return std::nullopt;
    return HourMinute{int(*hour), int(*minute)};
}

QStringList DayPlan::readableTimes(const QJsonValue &value)
{
    QStringList texts;
    if (!value.isArray())
        return texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return {};
        if (hhmm(element.toString()))
            texts.append(element.toString());
    }
    return texts;
}

std::optional<DayPlan> DayPlan::parse(const QJsonValue &value, const QString &platform)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    const QJsonValue hoursValue = object.value(u"hours");
    const QJsonObject hoursObject = hoursValue.toObject();
    const bool hoursUsable = hoursValue.isObject() && std::all_of(hoursObject.begin(), hoursObject.end(),
                                                                  [](const QJsonValue &v) { return v.isString(); });
    if (hoursUsable) {
        // Keys in the object's sorted order: of two names for one weekday
        // ("mon" and "Monday"), the later wins.
        QMap<int, QString> merged = defaultPlan(platform).hours;
        for (auto entry = hoursObject.begin(); entry != hoursObject.end(); ++entry) {
            const std::optional<int> day = dayNumber(KVSupport::Graphemes::left(entry.key(), 3).toLower());
            const QString text = entry.value().toString();
            if (day && hhmm(text))
                merged.insert(*day, text);
        }
        return DayPlan(merged, noon());
    }

    QStringList times = readableTimes(object.value(u"times"));
    if (times.isEmpty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    return every(times.first());
}

QJsonObject DayPlan::json(bool enabled) const
{
    QJsonObject named;
    for (auto entry = hours.cbegin(); entry != hours.cend(); ++entry)
        if (entry.key() >= 1 && entry.key() <= 7)
            named.insert(shortNames().at(entry.key() - 1), entry.value());
    return QJsonObject{{QStringLiteral("enabled"), enabled}, {QStringLiteral("hours"), named}};
}
