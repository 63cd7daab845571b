#include "RenderSpec.h"

#include "ClipID.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace RenderSpec {

namespace {

const QSet<QString> &stopWords()
{
    static const QSet<QString> words{
        QStringLiteral("a"),        QStringLiteral("an"),    QStringLiteral("the"),    QStringLiteral("and"),
        QStringLiteral("or"),       QStringLiteral("but"),   QStringLiteral("of"),     QStringLiteral("to"),
        QStringLiteral("in"),       QStringLiteral("on"),    QStringLiteral("for"),    QStringLiteral("with"),
        QStringLiteral("is"),       QStringLiteral("are"),   QStringLiteral("be"),     QStringLiteral("it"),
        QStringLiteral("its"),      QStringLiteral("this"),  QStringLiteral("that"),   QStringLiteral("you"),
        QStringLiteral("your"),     QStringLiteral("we"),    QStringLiteral("our"),    QStringLiteral("i"),
        QStringLiteral("my"),       QStringLiteral("every"), QStringLiteral("always"), QStringLiteral("just"),
        QStringLiteral("how"),      QStringLiteral("why"),   QStringLiteral("what"),   QStringLiteral("before"),
        QStringLiteral("anything"),
    };
    return words;
}

bool isAsciiWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Accents and case folded away: NFD, combining marks dropped, case-folded.
QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        kept.append(c);
    }
    return kept.toCaseFolded().toLower();
}

// A key this code may hand on as a file name: one path component.
bool isFileNameKey(const QString &key)
{
    return !key.isEmpty() && !key.contains(QLatin1Char('/')) && !key.contains(QChar(u'\0')) &&
           key != QStringLiteral(".") && key != QStringLiteral("..");
}

} // namespace

QString kindName(Kind kind)
{
    return kind == Kind::Rerender ? QStringLiteral("rerender") : QStringLiteral("render");
}

std::optional<Kind> kindFromName(const QString &name)
{
    if (name == QStringLiteral("render"))
        return Kind::Render;
    if (name == QStringLiteral("rerender"))
        return Kind::Rerender;
    return std::nullopt;
}

QString MergeError::description() const
{
    switch (kind) {
    case Kind::NotInShortlist:
        return QStringLiteral("Reel %1 is not in this call's shortlist any more.").arg(id);
    case Kind::NoSegs:
        return QStringLiteral("Reel %1 has no cut in the shortlist.").arg(id);
    case Kind::NothingToRerender:
        return QStringLiteral("No settings found to re-render reel %1.").arg(id);
    case Kind::UnsafeID:
        return QStringLiteral("Reel %1 can't be rendered: its id can't be used as a file name.").arg(id);
    }
    return {};
}

QHash<QString, QJsonObject> clips(const QByteArray &shortlistData)
{
    QHash<QString, QJsonObject> result;
    const QJsonDocument document = QJsonDocument::fromJson(shortlistData);
    if (!document.isObject())
        return result;
    const QJsonValue list = document.object().value(QStringLiteral("clips"));
    if (!list.isArray())
        return result;
    const QJsonArray array = list.toArray();
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return result;
    for (const QJsonValue &value : array) {
        const QJsonObject clip = value.toObject();
        const QJsonValue id = clip.value(QStringLiteral("id"));
        if (!id.isString())
            continue;
        const QString upper = id.toString().toUpper();
        if (upper.isEmpty())
            continue;
        result.insert(upper, clip);
    }
    return result;
}

std::optional<QJsonObject> entry(const QJsonObject &clip)
{
    const QJsonValue specValue = clip.value(QStringLiteral("spec"));
    if (!specValue.isObject() || specValue.toObject().isEmpty())
        return std::nullopt;
    const QJsonObject spec = specValue.toObject();
    const QJsonValue segs = spec.value(QStringLiteral("segs"));
    if (!segs.isArray() || segs.toArray().isEmpty())
        return std::nullopt;

    QJsonObject result;
    result.insert(QStringLiteral("segs"), segs);
    // The first source that holds a text (or, with `anyValue`, any value).
    const auto take = [&result](const QString &key, std::initializer_list<std::pair<const QJsonObject *, QString>> from,
                                bool anyValue) {
        for (const auto &[object, name] : from) {
            if (!object->contains(name))
                continue;
            const QJsonValue value = object->value(name);
            if (anyValue || value.isString()) {
                result.insert(key, value);
                return true;
            }
        }
        return false;
    };
    const QJsonObject *s = &spec;
    const QJsonObject *c = &clip;
    if (!take(QStringLiteral("title"), {{s, QStringLiteral("title")}, {c, QStringLiteral("title")}}, false))
        result.insert(QStringLiteral("title"), QString());
    take(QStringLiteral("emph"), {{s, QStringLiteral("emph")}, {c, QStringLiteral("emph")}}, false);
    take(QStringLiteral("template"),
         {{c, QStringLiteral("template")}, {s, QStringLiteral("template")}, {s, QStringLiteral("look")}}, false);
    take(QStringLiteral("hook"), {{s, QStringLiteral("hook")}, {c, QStringLiteral("hook")}}, true);
    take(QStringLiteral("hookLine"), {{s, QStringLiteral("hookLine")}, {c, QStringLiteral("hookLine")}}, false);
    take(QStringLiteral("hookType"), {{c, QStringLiteral("hookType")}, {s, QStringLiteral("hookType")}}, false);
    take(QStringLiteral("caption"), {{c, QStringLiteral("caption")}}, false);
    take(QStringLiteral("allowCut"), {{s, QStringLiteral("allowCut")}, {c, QStringLiteral("allowCut")}}, true);
    take(QStringLiteral("fix"), {{s, QStringLiteral("fix")}}, true);
    return result;
}

std::variant<Merged, MergeError> merge(const QJsonObject &spec, const QString &id, Kind kind,
                                       const QHash<QString, QJsonObject> &shortlist, const QStringList &renderedKeys)
{
    const QString upper = id.toUpper();
    // The id becomes part of a file name and of a command line, and "_" would
    // make one clip's key look like another's: refuse it before anything.
    if (!ClipID::isSafe(upper))
        return MergeError{.kind = MergeError::Kind::UnsafeID, .id = upper};

    std::optional<QString> renderedKey;
    for (const QString &name : renderedKeys) {
        if (letter(name) == upper && isFileNameKey(name)) {
            renderedKey = name;
            break;
        }
    }
    QStringList specKeys = spec.keys();
    std::sort(specKeys.begin(), specKeys.end());
    std::optional<QString> specKey;
    for (const QString &key : specKeys) {
        if (letter(key) == upper && isFileNameKey(key)) {
            specKey = key;
            break;
        }
    }
    const auto clip = shortlist.constFind(upper);
    const bool haveClip = clip != shortlist.constEnd();

    QJsonObject newEntry;
    if (kind == Kind::Render) {
        if (!haveClip)
            return MergeError{.kind = MergeError::Kind::NotInShortlist, .id = upper};
        const std::optional<QJsonObject> fresh = entry(*clip);
        if (!fresh)
            return MergeError{.kind = MergeError::Kind::NoSegs, .id = upper};
        newEntry = *fresh;
    } else {
        std::optional<QJsonObject> stored;
        if (specKey && spec.value(*specKey).isObject())
            stored = spec.value(*specKey).toObject();
        const std::optional<QJsonObject> fresh = haveClip ? entry(*clip) : std::nullopt;
        if (fresh) {
            newEntry = *fresh;
            if (stored) {
                for (const QString &kept :
                     {QStringLiteral("title"), QStringLiteral("emph"), QStringLiteral("caption")}) {
                    if (stored->contains(kept))
                        newEntry.insert(kept, stored->value(kept));
                }
            }
        } else if (stored) {
            newEntry = *stored;
        } else {
            return MergeError{.kind = MergeError::Kind::NothingToRerender, .id = upper};
        }
    }

    const QJsonValue title = newEntry.value(QStringLiteral("title"));
    const QString key = renderedKey ? *renderedKey
                        : specKey   ? *specKey
                                    : upper + u'_' + slug(title.isString() ? title.toString() : upper, 3);

    QJsonObject newSpec = spec;
    for (const QString &other : spec.keys()) {
        if (other != key && letter(other) == upper)
            newSpec.remove(other);
    }
    newSpec.insert(key, newEntry);

    std::optional<QString> caption;
    if (haveClip && clip->value(QStringLiteral("caption")).isString())
        caption = clip->value(QStringLiteral("caption")).toString();
    else if (newEntry.value(QStringLiteral("caption")).isString())
        caption = newEntry.value(QStringLiteral("caption")).toString();

    return Merged{
        .spec = newSpec, .key = key, .caption = caption, .title = title.isString() ? title.toString() : upper};
}

QString slug(const QString &title, int words)
{
    const QString text = folded(title);
    QStringList all;
    QString current;
    for (QChar c : text) {
        if (isAsciiWordCharacter(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            all.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        all.append(current);

    QStringList kept;
    for (const QString &word : all) {
        if (!stopWords().contains(word))
            kept.append(word);
    }
    if (kept.isEmpty())
        kept = all;
    QString joined = kept.mid(0, std::max(words, 0)).join(QLatin1Char('-'));
    if (joined.isEmpty())
        return QStringLiteral("clip");
    joined.truncate(32);
    while (joined.startsWith(QLatin1Char('-')))
        joined.remove(0, 1);
    while (joined.endsWith(QLatin1Char('-')))
        joined.chop(1);
    return joined;
}

QString letter(const QString &key)
{
    const QStringList pieces = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    return (pieces.isEmpty() ? key : pieces.front()).toUpper();
}

QByteArray encode(const QJsonObject &spec)
{
    return KVSupport::JsonWriter::write(spec, KVSupport::JsonWriter::prettySorted(true));
}

} // namespace RenderSpec
