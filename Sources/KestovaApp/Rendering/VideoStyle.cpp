#include "Rendering/VideoStyle.h"

#include "Rendering/Color.h"
#include "Rendering/JsonField.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The nine values that make up a preset.
struct PresetValues
{
    VideoStyle::Preset preset;
    bool titleShow;
    double titlePosition;
    double captionsPosition;
    qint64 size;
    qint64 maxWords;
    bool uppercase;
    bool punchIns;
    bool backgroundBlur;
    bool introCard;
};

constexpr PresetValues presetTable[] = {
    {VideoStyle::Preset::Bold, true, 0.12, 0.8, 64, 3, false, true, true, true},
    {VideoStyle::Preset::Editorial, true, 0.1, 0.78, 56, 4, false, true, true, true},
    {VideoStyle::Preset::Minimal, false, 0.12, 0.82, 52, 5, false, false, false, false},
};

} // namespace

const QStringList &VideoStyle::looks()
{
    static const QStringList names = {QStringLiteral("ink"), QStringLiteral("beige"), QStringLiteral("dim"),
                                      QStringLiteral("teal"), QStringLiteral("classic")};
    return names;
}

std::optional<VideoStyle> VideoStyle::decode(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const VideoStyle defaults;
    VideoStyle style;

    style.preset = JsonField::text(object.value(QStringLiteral("preset")), defaults.preset);
    const QJsonValue title = object.value(QStringLiteral("title"));
    if (title.isObject()) {
        const QJsonObject t = title.toObject();
        style.title.show = JsonField::boolean(t.value(QStringLiteral("show")), defaults.title.show);
        style.title.position = JsonField::number(t.value(QStringLiteral("position")), defaults.title.position);
    }
    const QJsonValue captions = object.value(QStringLiteral("captions"));
    if (captions.isObject()) {
        const QJsonObject c = captions.toObject();
        const Captions &d = defaults.captions;
        style.captions.position = JsonField::number(c.value(QStringLiteral("position")), d.position);
        style.captions.size =
            JsonField::wholeNumber(c.value(QStringLiteral("size")), JsonField::Fraction::Truncate).value_or(d.size);
        style.captions.maxWords =
            JsonField::wholeNumber(c.value(QStringLiteral("maxWords")), JsonField::Fraction::Reject)
                .value_or(d.maxWords);
        style.captions.emphasisColor = JsonField::text(c.value(QStringLiteral("emphasisColor")), d.emphasisColor);
        style.captions.uppercase = JsonField::boolean(c.value(QStringLiteral("uppercase")), d.uppercase);
    }
    style.punchIns = JsonField::boolean(object.value(QStringLiteral("punchIns")), defaults.punchIns);
    style.backgroundBlur = JsonField::boolean(object.value(QStringLiteral("backgroundBlur")), defaults.backgroundBlur);
    style.introCard = JsonField::boolean(object.value(QStringLiteral("introCard")), defaults.introCard);
    style.look = JsonField::text(object.value(QStringLiteral("look")), defaults.look);
    style.pool = JsonField::textList(object.value(QStringLiteral("pool")));
    style.coldOpen = JsonField::boolean(object.value(QStringLiteral("coldOpen")), defaults.coldOpen);
    style.clamp();
    return style;
}

QJsonObject VideoStyle::encode() const
{
    QJsonObject object{
        {QStringLiteral("preset"), preset},
        {QStringLiteral("title"),
         QJsonObject{{QStringLiteral("show"), title.show}, {QStringLiteral("position"), title.position}}},
        {QStringLiteral("captions"), QJsonObject{{QStringLiteral("position"), captions.position},
                                                 {QStringLiteral("size"), captions.size},
                                                 {QStringLiteral("maxWords"), captions.maxWords},
                                                 {QStringLiteral("emphasisColor"), captions.emphasisColor},
                                                 {QStringLiteral("uppercase"), captions.uppercase}}},
        {QStringLiteral("punchIns"), punchIns},
        {QStringLiteral("backgroundBlur"), backgroundBlur},
        {QStringLiteral("introCard"), introCard},
        {QStringLiteral("look"), look},
        {QStringLiteral("coldOpen"), coldOpen},
    };
    if (pool)
        object.insert(QStringLiteral("pool"), QJsonArray::fromStringList(*pool));
    return object;
}

void VideoStyle::clamp()
{
    title.position = std::clamp(title.position, positionMin, positionMax);
    captions.position = std::clamp(captions.position, positionMin, positionMax);
    captions.size = std::clamp<qint64>(captions.size, 36, 110);
    captions.maxWords = std::clamp<qint64>(captions.maxWords, 1, 6);
    if (!looks().contains(look))
        look = QStringLiteral("ink");
    if (!Color::fromHexString(captions.emphasisColor))
        captions.emphasisColor = QStringLiteral("accent");
}

VideoStyle::Preset VideoStyle::matchingPreset() const
{
    for (const PresetValues &row : presetTable) {
        if (title.show == row.titleShow && title.position == row.titlePosition &&
            captions.position == row.captionsPosition && captions.size == row.size &&
            captions.maxWords == row.maxWords && captions.uppercase == row.uppercase && punchIns == row.punchIns &&
            backgroundBlur == row.backgroundBlur && introCard == row.introCard)
            return row.preset;
    }
    return Preset::Custom;
}

QString VideoStyle::presetName(Preset preset)
{
    switch (preset) {
    case Preset::Bold:
        return QStringLiteral("bold");
    case Preset::Editorial:
        return QStringLiteral("editorial");
    case Preset::Minimal:
        return QStringLiteral("minimal");
    case Preset::Custom:
        return QStringLiteral("custom");
    }
    return {};
}
