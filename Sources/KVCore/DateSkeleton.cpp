#include "DateSkeleton.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <utility>

namespace DateSkeleton {

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString format(const QDateTime &moment, const QString &skeleton, const QTimeZone &zone, const QLocale &locale)
{
    // Making a pattern generator loads the locale's data and takes about a
    // millisecond, and lists format a date per row: each thread keeps one
    // formatter per locale and skeleton (ICU's are not shared across threads).
    thread_local std::map<std::pair<QString, QString>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::unique_ptr<icu::SimpleDateFormat> &formatter = formatters[{locale.bcp47Name(), skeleton}];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        if (U_SUCCESS(status) && generator) {
            const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
            auto made = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
            if (U_SUCCESS(status))
                formatter = std::move(made);
        }
    }
    if (!formatter)
        return locale.toString(moment.toTimeZone(zone), QLocale::ShortFormat);
    // ICU's own zone rules can be older than the system's tzdata (an hour off
    // for some zones, or no zone at all), so the offset comes from QTimeZone
    // and ICU formats in a fixed zone of that offset.
    formatter->adoptTimeZone(
        new icu::SimpleTimeZone(int32_t(zone.offsetFromUtc(moment)) * 1000, icu::UnicodeString(u"GMT")));
    icu::UnicodeString result;
    formatter->format(UDate(moment.toMSecsSinceEpoch()), result);
    return fromIcu(result);
}

} // namespace DateSkeleton
