#include "Clips/Shortlist.h"

#include "Blanks.h"
#include "LegacyLooks.h"
#include "Markdown.h"
#include "Recording.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// One optional key: absent and null read as absent; any other type than the
// wanted one fails the whole file.
class Reader
{
public:
    explicit Reader(const QJsonObject &object) : m_object(object) {}

    bool ok() const { return m_ok; }

    std::optional<QString> text(const char *key)
    {
        return read<QString>(key, &QJsonValue::isString, [](auto v) { return v.toString(); });
    }
    std::optional<double> number(const char *key)
    {
        return read<double>(key, &QJsonValue::isDouble, [](auto v) { return v.toDouble(); });
    }
    std::optional<bool> flag(const char *key)
    {
        return read<bool>(key, &QJsonValue::isBool, [](auto v) { return v.toBool(); });
    }
    std::optional<QStringList> texts(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        QStringList list;
        if (value.isArray()) {
            for (const QJsonValue &item : value.toArray()) {
                if (!item.isString()) {
                    m_ok = false;
                    return std::nullopt;
                }
                list << item.toString();
            }
            return list;
        }
        m_ok = false;
        return std::nullopt;
    }
    std::optional<QJsonObject> object(const char *key)
    {
        return read<QJsonObject>(key, &QJsonValue::isObject, [](auto v) { return v.toObject(); });
    }
    QString required(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString())
            m_ok = false;
        return value.toString();
    }

private:
    template <typename T, typename Convert>
    std::optional<T> read(const char *key, bool (QJsonValue::*is)() const, Convert convert)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!(value.*is)()) {
            m_ok = false;
            return std::nullopt;
        }
        return convert(value);
    }

    QJsonObject m_object;
    bool m_ok = true;
};

std::optional<Shortlist::Clip> decodeClip(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Reader r(value.toObject());
    Shortlist::Clip clip{.id = r.required("id"), .title = r.required("title")};
    clip.tier = r.text("tier");
    clip.start = r.number("start");
    clip.end = r.number("end");
    clip.length = r.number("length");
    clip.description = r.text("description");
    clip.point = r.text("point");
    clip.caption = r.text("caption");
    clip.recommended = r.flag("recommended");
    clip.flags = r.texts("flags");
    clip.templateID = r.text("template");
    clip.templateReason = r.text("templateReason");
    if (const auto spec = r.object("spec")) {
        Reader s(*spec);
        clip.spec = Shortlist::Clip::Spec{.templateID = s.text("template"), .look = s.text("look")};
        if (!s.ok())
            return std::nullopt;
    }
    return r.ok() ? std::optional(clip) : std::nullopt;
}

std::optional<QString> secondsLabel(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double rounded = std::round(seconds);
    if (std::fabs(rounded) >= 9.2e18)
        return std::nullopt;
    return QString::number(qint64(rounded)) + QStringLiteral(" s");
}

} // namespace

std::optional<QString> Shortlist::Clip::proposedTemplate() const
{
    std::optional<QString> raw = templateID;
    if (!raw && spec)
        raw = spec->templateID ? spec->templateID : spec->look;
    if (!raw)
        return std::nullopt;
    return LegacyLooks::templateFor(*raw).value_or(*raw);
}

std::optional<QString> Shortlist::Clip::lengthLabel() const
{
    if (length)
        return secondsLabel(*length);
    if (start && end && *start < *end)
        return secondsLabel(*end - *start);
    return std::nullopt;
}

std::optional<Shortlist> Shortlist::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    const QJsonValue clips = top.value(QStringLiteral("clips"));
    if (!clips.isArray())
        return std::nullopt;

    Reader r(top);
    Shortlist shortlist{.recording = r.text("recording"), .createdAt = r.text("createdAt")};
    shortlist.unusable = r.texts("unusable");
    shortlist.notes = r.text("notes");
    if (!r.ok())
        return std::nullopt;
    for (const QJsonValue &value : clips.toArray()) {
        const auto clip = decodeClip(value);
        if (!clip)
            return std::nullopt;
        shortlist.clips.append(*clip);
    }
    return shortlist;
}

QString Shortlist::path(const QString &stem, const QString &workspace)
{
    return workspace + QStringLiteral("/jobs/") + stem + QStringLiteral("/shortlist.json");
}

std::optional<Shortlist> Shortlist::load(const QString &stem, const QString &workspace)
{
    if (!Recording::isSafeStem(stem))
        return std::nullopt;
    QFile file(path(stem, workspace));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    std::optional<Shortlist> shortlist = decode(bytes);
    if (!shortlist)
        return std::nullopt;
    const QHash<QString, HookFields> hooks = HookFields::byID(bytes);
    for (Clip &clip : shortlist->clips) {
        const auto found = hooks.constFind(clip.id);
        clip.hookInfo = found == hooks.constEnd() ? std::nullopt : std::optional(*found);
    }
    return shortlist;
}

QSet<QString> Shortlist::renderedIDs(const QString &stem, const QString &workspace)
{
    QSet<QString> ids;
    if (!Recording::isSafeStem(stem))
        return ids;
    for (const QString &file : Recording::reelFiles(stem, workspace)) {
        const QString name = QFileInfo(file).completeBaseName();
        const QStringList pieces = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        ids.insert(pieces.isEmpty() ? name : pieces.front());
    }
    return ids;
}

bool Shortlist::looksLikeShortlist(const QString &text)
{
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = KVSupport::Blanks::trimmed(rawLine);
        const QString lower = line.toLower();
        if (lower.startsWith(QStringLiteral("## shortlist")) || lower.startsWith(QStringLiteral("### shortlist")))
            return true;
        if (!line.startsWith(QLatin1Char('|')))
            continue;
        const QStringList cells = Markdown::splitRow(line);
        if (cells.size() >= 3 && cells.front().size() == 1 && cells.front().front().isLetter() &&
            cells.front().front().isUpper())
            return true;
    }
    return false;
}
