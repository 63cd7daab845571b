#include "ImportPlan.h"

#include "Graphemes.h"
#include "InternetDate.h"
#include "JsonWriter.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace ImportPlan {

namespace {

constexpr qsizetype titleLimit = 120;
// A longer span than any recording could have; keeps the arithmetic of a
// nonsensical duration inside the range of a date.
constexpr double longestSpanSeconds = 1.0e9;

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// A line break in a file name would break the title's line in every list,
// and an embedding, override or isolate would turn the text around it.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

bool isDirectionControl(QChar c)
{
    return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}

QString utcText(const QDateTime &moment)
{
    return KVSupport::InternetDate::format(moment.toUTC());
}

} // namespace

const QStringList &videoExtensions()
{
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov")};
    return list;
}

const QStringList &audioExtensions()
{
    static const QStringList list{QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav")};
    return list;
}

const QStringList &allowedExtensions()
{
    static const QStringList list = videoExtensions() + audioExtensions();
    return list;
}

bool isAllowed(const QString &path)
{
    return allowedExtensions().contains(lowerSuffix(path));
}

bool isAudio(const QString &path)
{
    return audioExtensions().contains(lowerSuffix(path));
}

QString stem(const QDateTime &date, const QSet<QString> &taken, const QTimeZone &zone)
{
    const QDateTime local = date.toTimeZone(zone);
    const QDate day = local.date().isValid() ? local.date() : QDate(2000, 1, 1);
    const QTime time = local.time().isValid() ? local.time() : QTime(0, 0);
    const QString base = QStringLiteral("%1-%2-%3_%4%5")
                             .arg(day.year(), 4, 10, QLatin1Char('0'))
                             .arg(day.month(), 2, 10, QLatin1Char('0'))
                             .arg(day.day(), 2, 10, QLatin1Char('0'))
                             .arg(time.hour(), 2, 10, QLatin1Char('0'))
                             .arg(time.minute(), 2, 10, QLatin1Char('0'));
    if (!taken.contains(base))
        return base;
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + u'-' + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString title(const QString &fileName)
{
    QString name = fileName;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    name.removeIf(isDirectionControl);
    for (QChar &c : name) {
        if (c == u'_' || c == u'-' || isLineBreak(c))
            c = u' ';
    }
    const QString joined = name.split(u' ', Qt::SkipEmptyParts).join(u' ');
    if (joined.isEmpty())
        return QStringLiteral("Imported recording");
    return KVSupport::Graphemes::left(joined, titleLimit);
}

QJsonObject sidecar(const QString &title, const QDateTime &date, std::optional<double> durationSeconds, bool audioOnly,
                    const QString &originalName)
{
    double span = 1.0;
    if (durationSeconds && std::isfinite(*durationSeconds) && *durationSeconds >= 1.0)
        span = std::min(*durationSeconds, longestSpanSeconds);
    QJsonObject object{
        {QStringLiteral("imported"), true},
        {QStringLiteral("title"), title},
        {QStringLiteral("audioOnly"), audioOnly},
        {QStringLiteral("originalName"), originalName},
        {QStringLiteral("rightsConfirmed"), true},
        {QStringLiteral("startedAt"), utcText(date)},
        {QStringLiteral("endedAt"), utcText(date.addMSecs(qint64(std::round(span * 1000.0))))},
        {QStringLiteral("callName"), QStringLiteral("Imported \u00B7 ") + title},
    };
    if (audioOnly) {
        object.insert(QStringLiteral("notes"),
                      QJsonArray{QStringLiteral("Audio only: no reels, text and image posts only.")});
    }
    return object;
}

QByteArray sidecarBytes(const QJsonObject &sidecar)
{
    return KVSupport::JsonWriter::write(sidecar, KVSupport::JsonWriter::prettySorted(true));
}

} // namespace ImportPlan
