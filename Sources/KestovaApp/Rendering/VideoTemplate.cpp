#include "Rendering/VideoTemplate.h"

#include "Graphemes.h"
#include "Rendering/JsonField.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

constexpr qsizetype tagCharacters = 40;

QStringList list(std::initializer_list<const char16_t *> values)
{
    QStringList result;
    for (const char16_t *value : values)
        result.append(QString::fromUtf16(value));
    return result;
}

QJsonObject objectAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

qint64 whole(const QJsonObject &object, const QString &key, qint64 fallback)
{
    return JsonField::wholeNumber(object.value(key), JsonField::Fraction::Truncate).value_or(fallback);
}

void into(double &value, VideoTemplate::Range range)
{
    value = std::clamp(value, range.lower, range.upper);
}

void oneOf(QString &value, const QStringList &allowed, const QString &fallback)
{
    if (!allowed.contains(value))
        value = fallback;
}

} // namespace

const QStringList &VideoTemplate::hookStyles()
{
    static const QStringList values =
        list({u"box", u"card", u"overlay", u"band", u"split", u"quote", u"headline", u"bracket", u"none"});
    return values;
}

const QStringList &VideoTemplate::aligns()
{
    static const QStringList values = list({u"left", u"center", u"right"});
    return values;
}

const QStringList &VideoTemplate::pinStyles()
{
    static const QStringList values = list({u"pill", u"strip", u"tag", u"none"});
    return values;
}

const QStringList &VideoTemplate::treatments()
{
    static const QStringList values = list({u"box", u"chip", u"underline", u"color", u"karaoke", u"bigtype", u"marker",
                                            u"plain", u"bar", u"sticker", u"stroke", u"glow", u"pills", u"mono"});
    return values;
}

const QStringList &VideoTemplate::entrances()
{
    static const QStringList values = list({u"none", u"rise", u"pop", u"wordByWord", u"fade", u"typewriter"});
    return values;
}

const QStringList &VideoTemplate::framings()
{
    static const QStringList values = list({u"full", u"letterbox", u"splitTop", u"inset"});
    return values;
}

const QStringList &VideoTemplate::decors()
{
    static const QStringList values =
        list({u"none", u"border", u"sideBar", u"gradient", u"quoteMark", u"topGradient", u"corners", u"frame"});
    return values;
}

const QStringList &VideoTemplate::captionAligns()
{
    static const QStringList values = list({u"left", u"center"});
    return values;
}

std::optional<VideoTemplate> VideoTemplate::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    return decode(document.object());
}

std::optional<VideoTemplate> VideoTemplate::decode(const QJsonValue &value)
{
    using namespace JsonField;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    VideoTemplate t;

    t.id = text(object.value(QStringLiteral("id")), t.id);
    t.name = text(object.value(QStringLiteral("name")), t.id);
    t.description = text(object.value(QStringLiteral("description")), t.description);
    t.builtin = boolean(object.value(QStringLiteral("builtin")), t.builtin);

    // Both lists or neither: a half-filled fit is no fit.
    const QJsonObject fit = objectAt(object, QStringLiteral("fit"));
    const auto content = textList(fit.value(QStringLiteral("content")));
    const auto scene = textList(fit.value(QStringLiteral("scene")));
    if (content && scene)
        t.fit = Fit{*content, *scene};

    const QJsonObject hook = objectAt(object, QStringLiteral("hook"));
    Hook &h = t.hook;
    h.style = text(hook.value(QStringLiteral("style")), h.style);
    h.x = number(hook.value(QStringLiteral("x")), h.x);
    h.y = number(hook.value(QStringLiteral("y")), h.y);
    h.width = number(hook.value(QStringLiteral("width")), h.width);
    h.align = text(hook.value(QStringLiteral("align")), h.align);
    h.radius = whole(hook, QStringLiteral("radius"), h.radius);
    h.padding = whole(hook, QStringLiteral("padding"), h.padding);
    h.textSize = whole(hook, QStringLiteral("textSize"), h.textSize);
    h.fillOpacity = number(hook.value(QStringLiteral("fillOpacity")), h.fillOpacity);
    h.outline = boolean(hook.value(QStringLiteral("outline")), h.outline);
    h.shadow = boolean(hook.value(QStringLiteral("shadow")), h.shadow);
    h.duration = number(hook.value(QStringLiteral("duration")), h.duration);
    h.tag = text(hook.value(QStringLiteral("tag")), h.tag);

    const QJsonObject pin = objectAt(object, QStringLiteral("pin"));
    t.pin.style = text(pin.value(QStringLiteral("style")), t.pin.style);
    t.pin.y = number(pin.value(QStringLiteral("y")), t.pin.y);

    const QJsonObject captions = objectAt(object, QStringLiteral("captions"));
    Captions &c = t.captions;
    c.treatment = text(captions.value(QStringLiteral("treatment")), c.treatment);
    c.size = whole(captions, QStringLiteral("size"), c.size);
    c.maxWords = whole(captions, QStringLiteral("maxWords"), c.maxWords);
    c.y = number(captions.value(QStringLiteral("y")), c.y);
    c.uppercase = boolean(captions.value(QStringLiteral("uppercase")), c.uppercase);
    c.entrance = text(captions.value(QStringLiteral("entrance")), c.entrance);
    c.align = text(captions.value(QStringLiteral("align")), c.align);

    t.framing = text(object.value(QStringLiteral("framing")), t.framing);
    t.decor = text(object.value(QStringLiteral("decor")), t.decor);

    const QJsonObject motion = objectAt(object, QStringLiteral("motion"));
    Motion &m = t.motion;
    m.punchIns = boolean(motion.value(QStringLiteral("punchIns")), m.punchIns);
    m.punchStrength = number(motion.value(QStringLiteral("punchStrength")), m.punchStrength);
    m.pushIn = boolean(motion.value(QStringLiteral("pushIn")), m.pushIn);
    m.dim = number(motion.value(QStringLiteral("dim")), m.dim);
    m.blur = boolean(motion.value(QStringLiteral("blur")), m.blur);

    t.clamp();
    return t;
}

QJsonObject VideoTemplate::encode() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("builtin"), builtin},
        {QStringLiteral("fit"), QJsonObject{{QStringLiteral("content"), QJsonArray::fromStringList(fit.content)},
                                            {QStringLiteral("scene"), QJsonArray::fromStringList(fit.scene)}}},
        {QStringLiteral("hook"), QJsonObject{{QStringLiteral("style"), hook.style},
                                             {QStringLiteral("x"), hook.x},
                                             {QStringLiteral("y"), hook.y},
                                             {QStringLiteral("width"), hook.width},
                                             {QStringLiteral("align"), hook.align},
                                             {QStringLiteral("radius"), hook.radius},
                                             {QStringLiteral("padding"), hook.padding},
                                             {QStringLiteral("textSize"), hook.textSize},
                                             {QStringLiteral("fillOpacity"), hook.fillOpacity},
                                             {QStringLiteral("outline"), hook.outline},
                                             {QStringLiteral("shadow"), hook.shadow},
                                             {QStringLiteral("duration"), hook.duration},
                                             {QStringLiteral("tag"), hook.tag}}},
        {QStringLiteral("pin"), QJsonObject{{QStringLiteral("style"), pin.style}, {QStringLiteral("y"), pin.y}}},
        {QStringLiteral("captions"), QJsonObject{{QStringLiteral("treatment"), captions.treatment},
                                                 {QStringLiteral("size"), captions.size},
                                                 {QStringLiteral("maxWords"), captions.maxWords},
                                                 {QStringLiteral("y"), captions.y},
                                                 {QStringLiteral("uppercase"), captions.uppercase},
                                                 {QStringLiteral("entrance"), captions.entrance},
                                                 {QStringLiteral("align"), captions.align}}},
        {QStringLiteral("framing"), framing},
        {QStringLiteral("decor"), decor},
        {QStringLiteral("motion"), QJsonObject{{QStringLiteral("punchIns"), motion.punchIns},
                                               {QStringLiteral("punchStrength"), motion.punchStrength},
                                               {QStringLiteral("pushIn"), motion.pushIn},
                                               {QStringLiteral("dim"), motion.dim},
                                               {QStringLiteral("blur"), motion.blur}}},
    };
}

void VideoTemplate::clamp()
{
    oneOf(hook.style, hookStyles(), QStringLiteral("box"));
    oneOf(hook.align, aligns(), QStringLiteral("center"));
    into(hook.x, xyRange);
    into(hook.y, xyRange);
    into(hook.width, widthRange);
    hook.radius = std::clamp<qint64>(hook.radius, 0, 60);
    hook.padding = std::clamp<qint64>(hook.padding, 0, 90);
    hook.textSize = std::clamp<qint64>(hook.textSize, 40, 140);
    into(hook.fillOpacity, opacityRange);
    into(hook.duration, durationRange);
    hook.tag = KVSupport::Graphemes::left(hook.tag, tagCharacters);
    oneOf(pin.style, pinStyles(), QStringLiteral("pill"));
    into(pin.y, xyRange);
    oneOf(captions.treatment, treatments(), QStringLiteral("box"));
    oneOf(captions.entrance, entrances(), QStringLiteral("pop"));
    captions.size = std::clamp<qint64>(captions.size, 36, 140);
    captions.maxWords = std::clamp<qint64>(captions.maxWords, 1, 6);
    into(captions.y, xyRange);
    oneOf(captions.align, captionAligns(), QStringLiteral("center"));
    oneOf(framing, framings(), QStringLiteral("full"));
    oneOf(decor, decors(), QStringLiteral("none"));
    into(motion.punchStrength, punchRange);
    into(motion.dim, dimRange);
}
