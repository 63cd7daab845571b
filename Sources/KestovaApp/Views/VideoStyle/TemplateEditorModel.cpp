#include "Views/VideoStyle/TemplateEditorModel.h"

#include "Rendering/TemplateLibrary.h"
#include "Rendering/TemplatePreviewPainter.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

using Row = TemplateEditorRow;
using Kind = TemplateEditorRow::Kind;
using Look = VideoTemplate;

// Each row kind bound to one field of the look.
Row picker(const QString &label, QString Look::*group, const QStringList &options)
{
    return {.kind = Kind::Picker,
            .label = label,
            .options = options,
            .get = [group](const Look &t) { return QVariant(t.*group); },
            .set = [group](Look &t, const QVariant &v) { t.*group = v.toString(); }};
}

template <typename Part>
Row picker(const QString &label, Part Look::*part, QString Part::*field, const QStringList &options)
{
    return {.kind = Kind::Picker,
            .label = label,
            .options = options,
            .get = [part, field](const Look &t) { return QVariant(t.*part.*field); },
            .set = [part, field](Look &t, const QVariant &v) { t.*part.*field = v.toString(); }};
}

template <typename Part>
Row slider(const QString &label, Part Look::*part, double Part::*field, VideoTemplate::Range range,
           std::function<QString(double)> format)
{
    return {.kind = Kind::Slider,
            .label = label,
            .range = range,
            .format = std::move(format),
            .get = [part, field](const Look &t) { return QVariant(t.*part.*field); },
            .set = [part, field,
                    range](Look &t,
                           const QVariant &v) { t.*part.*field = std::clamp(v.toDouble(), range.lower, range.upper); }};
}

template <typename Part>
Row intSlider(const QString &label, Part Look::*part, qint64 Part::*field, qint64 lower, qint64 upper,
              const QString &suffix)
{
    return {.kind = Kind::IntSlider,
            .label = label,
            .range = {double(lower), double(upper)},
            .suffix = suffix,
            .get = [part, field](const Look &t) { return QVariant(double(t.*part.*field)); },
            .set =
                [part, field, lower, upper](Look &t, const QVariant &v) {
                    t.*part.*field = std::clamp(TemplateEditorModel::roundHalfAway(v.toDouble()), lower, upper);
                }};
}

template <typename Part> Row toggle(const QString &label, Part Look::*part, bool Part::*field)
{
    return {.kind = Kind::Toggle,
            .label = label,
            .get = [part, field](const Look &t) { return QVariant(t.*part.*field); },
            .set = [part, field](Look &t, const QVariant &v) { t.*part.*field = v.toBool(); }};
}

Row withEnabled(Row row, std::function<bool(const Look &)> enabled)
{
    row.enabled = std::move(enabled);
    return row;
}

std::vector<Row> hookRows()
{
    using H = VideoTemplate::Hook;
    const auto hasHook = [](const Look &t) { return t.hook.style != u"none"; };
    std::vector<Row> rows = {
        picker(QStringLiteral("Style"), &Look::hook, &H::style, VideoTemplate::hookStyles()),
        picker(QStringLiteral("Alignment"), &Look::hook, &H::align, VideoTemplate::aligns()),
        slider(QStringLiteral("Horizontal position"), &Look::hook, &H::x, VideoTemplate::xyRange,
               TemplateEditorModel::pct),
        slider(QStringLiteral("Vertical position"), &Look::hook, &H::y, VideoTemplate::xyRange,
               TemplateEditorModel::pct),
        slider(QStringLiteral("Width"), &Look::hook, &H::width, VideoTemplate::widthRange, TemplateEditorModel::pct),
        intSlider(QStringLiteral("Text size"), &Look::hook, &H::textSize, 40, 140, QStringLiteral("px")),
        intSlider(QStringLiteral("Corner radius"), &Look::hook, &H::radius, 0, 60, QStringLiteral("px")),
        intSlider(QStringLiteral("Padding"), &Look::hook, &H::padding, 0, 90, QStringLiteral("px")),
        slider(QStringLiteral("Fill opacity"), &Look::hook, &H::fillOpacity, VideoTemplate::opacityRange,
               TemplateEditorModel::pct),
        slider(QStringLiteral("On screen for"), &Look::hook, &H::duration, VideoTemplate::durationRange,
               TemplateEditorModel::seconds),
        toggle(QStringLiteral("Outline"), &Look::hook, &H::outline),
        toggle(QStringLiteral("Shadow"), &Look::hook, &H::shadow),
        {.kind = Kind::Text,
         .label = QStringLiteral("Tag line (optional)"),
         .get = [](const Look &t) { return QVariant(t.hook.tag); },
         .set = [](Look &t, const QVariant &v) { t.hook.tag = v.toString(); }},
    };
    for (size_t i = 1; i < rows.size(); ++i)
        rows[i].enabled = hasHook;
    return rows;
}

std::vector<Row> captionRows()
{
    using C = VideoTemplate::Captions;
    return {
        picker(QStringLiteral("Style"), &Look::captions, &C::treatment, VideoTemplate::treatments()),
        picker(QStringLiteral("Entrance"), &Look::captions, &C::entrance, VideoTemplate::entrances()),
        picker(QStringLiteral("Alignment"), &Look::captions, &C::align, VideoTemplate::captionAligns()),
        slider(QStringLiteral("Position"), &Look::captions, &C::y, VideoTemplate::xyRange, TemplateEditorModel::pct),
        intSlider(QStringLiteral("Size"), &Look::captions, &C::size, 36, 140, QStringLiteral("px")),
        intSlider(QStringLiteral("Words per line"), &Look::captions, &C::maxWords, 1, 6, QString()),
        toggle(QStringLiteral("Uppercase"), &Look::captions, &C::uppercase),
    };
}

std::vector<Row> motionRows()
{
    using P = VideoTemplate::Pin;
    using M = VideoTemplate::Motion;
    return {
        picker(QStringLiteral("Pinned title"), &Look::pin, &P::style, VideoTemplate::pinStyles()),
        withEnabled(slider(QStringLiteral("Title position"), &Look::pin, &P::y, VideoTemplate::xyRange,
                           TemplateEditorModel::pct),
                    [](const Look &t) { return t.pin.style != u"none"; }),
        picker(QStringLiteral("Framing"), &Look::framing, VideoTemplate::framings()),
        picker(QStringLiteral("Brand element"), &Look::decor, VideoTemplate::decors()),
        toggle(QStringLiteral("Punch-ins"), &Look::motion, &M::punchIns),
        withEnabled(slider(QStringLiteral("Punch-in strength"), &Look::motion, &M::punchStrength,
                           VideoTemplate::punchRange, TemplateEditorModel::strength),
                    [](const Look &t) { return t.motion.punchIns; }),
        toggle(QStringLiteral("Slow push-in"), &Look::motion, &M::pushIn),
        slider(QStringLiteral("Darken video"), &Look::motion, &M::dim, VideoTemplate::dimRange,
               TemplateEditorModel::pct),
        toggle(QStringLiteral("Background blur"), &Look::motion, &M::blur),
    };
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Picker:
        return QStringLiteral("picker");
    case Kind::Slider:
        return QStringLiteral("slider");
    case Kind::IntSlider:
        return QStringLiteral("intSlider");
    case Kind::Toggle:
        return QStringLiteral("toggle");
    case Kind::Text:
        return QStringLiteral("text");
    }
    return {};
}

} // namespace

QString TemplateEditorRow::valueText(const VideoTemplate &look) const
{
    switch (kind) {
    case Kind::Slider:
        return format ? format(get(look).toDouble()) : QString();
    case Kind::IntSlider:
        return TemplateEditorModel::whole(TemplateEditorModel::roundHalfAway(get(look).toDouble()), suffix);
    case Kind::Picker:
        return TemplateEditorModel::label(get(look).toString());
    case Kind::Toggle:
    case Kind::Text:
        return {};
    }
    return {};
}

TemplateEditorRows::TemplateEditorRows(TemplateEditorModel *editor, QString title, std::vector<TemplateEditorRow> rows)
    : QAbstractListModel(editor), m_editor(editor), m_title(std::move(title)), m_rows(std::move(rows))
{
}

int TemplateEditorRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TemplateEditorRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TemplateEditorRow &row = m_rows.at(static_cast<size_t>(index.row()));
    const VideoTemplate &look = m_editor->look();
    switch (role) {
    case KindRole:
        return kindName(row.kind);
    case Qt::DisplayRole:
    case LabelRole:
        return row.label;
    case OptionsRole: {
        QVariantList options;
        for (const QString &option : row.options)
            options.append(QVariantMap{{QStringLiteral("value"), option},
                                       {QStringLiteral("text"), TemplateEditorModel::label(option)}});
        return options;
    }
    case CurrentIndexRole:
        return static_cast<int>(row.options.indexOf(row.get(look).toString()));
    case ValueRole:
        return row.get(look);
    case FromRole:
        return row.range.lower;
    case ToRole:
        return row.range.upper;
    case ValueTextRole:
        return row.valueText(look);
    case EnabledRole:
        return !row.enabled || row.enabled(look);
    default:
        return {};
    }
}

QHash<int, QByteArray> TemplateEditorRows::roleNames() const
{
    return {
        {KindRole, "kind"},         {LabelRole, "label"}, {OptionsRole, "options"}, {CurrentIndexRole, "currentIndex"},
        {ValueRole, "value"},       {FromRole, "from"},   {ToRole, "to"},           {ValueTextRole, "valueText"},
        {EnabledRole, "rowEnabled"}};
}

void TemplateEditorRows::setValue(int index, const QVariant &value)
{
    if (index < 0 || index >= rowCount())
        return;
    const TemplateEditorRow &row = m_rows.at(static_cast<size_t>(index));
    VideoTemplate look = m_editor->look();
    if (row.enabled && !row.enabled(look))
        return;
    switch (row.kind) {
    case TemplateEditorRow::Kind::Picker:
        if (!row.options.contains(value.toString()))
            return;
        break;
    case TemplateEditorRow::Kind::Slider:
    case TemplateEditorRow::Kind::IntSlider: {
        bool number = false;
        const double v = value.toDouble(&number);
        if (!number || !std::isfinite(v))
            return;
        break;
    }
    case TemplateEditorRow::Kind::Toggle:
        if (value.typeId() != QMetaType::Bool)
            return;
        break;
    case TemplateEditorRow::Kind::Text:
        break;
    }
    row.set(look, value);
    m_editor->setLook(look);
}

void TemplateEditorRows::refresh()
{
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

TemplateEditorModel::TemplateEditorModel(VideoTemplate look, TemplateLibrary *library, BrandLook brand, QObject *parent)
    : QObject(parent), m_look(std::move(look)), m_library(library), m_brand(std::move(brand)),
      m_hookRows(this, QStringLiteral("Hook box"), ::hookRows()),
      m_captionRows(this, QStringLiteral("Captions"), ::captionRows()),
      m_motionRows(this, QStringLiteral("Title label, framing and motion"), ::motionRows())
{
    if (m_library)
        connect(m_library, &TemplateLibrary::templatesChanged, this, &TemplateEditorModel::savedChanged);
}

QString TemplateEditorModel::label(const QString &value)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("wordByWord"), QStringLiteral("Word by word")},
        {QStringLiteral("splitTop"), QStringLiteral("Split (video below)")},
        {QStringLiteral("bigtype"), QStringLiteral("Big type")},
        {QStringLiteral("center"), QStringLiteral("Centre")},
        {QStringLiteral("sideBar"), QStringLiteral("Side bar")},
        {QStringLiteral("quoteMark"), QStringLiteral("Quote marks")},
        {QStringLiteral("tag"), QStringLiteral("Lower-third tag")},
        {QStringLiteral("bar"), QStringLiteral("Full-width bar")},
        {QStringLiteral("topGradient"), QStringLiteral("Top fade")},
        {QStringLiteral("inset"), QStringLiteral("Inset card")},
        {QStringLiteral("headline"), QStringLiteral("Headline (top fade)")},
        {QStringLiteral("bracket"), QStringLiteral("Dark strip")},
        {QStringLiteral("pills"), QStringLiteral("Pills")},
        {QStringLiteral("mono"), QStringLiteral("Terminal block")},
        {QStringLiteral("stroke"), QStringLiteral("Outlined")},
        {QStringLiteral("glow"), QStringLiteral("Glow")},
        {QStringLiteral("frame"), QStringLiteral("Thin frame")},
        {QStringLiteral("corners"), QStringLiteral("Crop marks")},
    };
    const auto found = names.constFind(value);
    if (found != names.constEnd())
        return *found;
    if (value.isEmpty())
        return value;
    return value.left(1).toUpper() + value.mid(1);
}

qint64 TemplateEditorModel::roundHalfAway(double value)
{
    return static_cast<qint64>(std::round(value));
}

QString TemplateEditorModel::pct(double fraction)
{
    return QString::number(roundHalfAway(fraction * 100)) + u'%';
}

QString TemplateEditorModel::seconds(double value)
{
    return QString::number(std::round(value * 10) / 10, 'f', 1) + QStringLiteral(" s");
}

QString TemplateEditorModel::strength(double value)
{
    return QString::number(std::round(value * 100) / 100, 'f', 2) + QStringLiteral("\u00D7");
}

QString TemplateEditorModel::whole(qint64 value, const QString &suffix)
{
    return suffix.isEmpty() ? QString::number(value) : QString::number(value) + u' ' + suffix;
}

void TemplateEditorModel::setLook(const VideoTemplate &look)
{
    if (look == m_look)
        return;
    m_look = look;
    m_hookRows.refresh();
    m_captionRows.refresh();
    m_motionRows.refresh();
    Q_EMIT lookChanged();
}

void TemplateEditorModel::setName(const QString &name)
{
    VideoTemplate look = m_look;
    look.name = name;
    setLook(look);
}

QString TemplateEditorModel::hint() const
{
    return m_look.hook.style == u"split" ? QStringLiteral("Split hooks fill the top half.")
                                         : QStringLiteral("Drag the hook box to move it.");
}

bool TemplateEditorModel::isSaved() const
{
    if (!m_library)
        return false;
    const QList<VideoTemplate> &all = m_library->templates();
    return std::any_of(all.cbegin(), all.cend(), [this](const VideoTemplate &t) { return t.id == m_look.id; });
}

bool TemplateEditorModel::finish()
{
    const QString error = m_library ? m_library->error() : QStringLiteral("The template library is gone.");
    if (error.isEmpty())
        return true;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
    return false;
}

bool TemplateEditorModel::save()
{
    if (m_library)
        m_library->save(m_look);
    return finish();
}

bool TemplateEditorModel::remove()
{
    if (m_library)
        m_library->remove(m_look.id);
    return finish();
}

void TemplateEditorModel::dragHook(QPointF start, QPointF current, double width)
{
    if (m_look.hook.style == u"split" || width <= 0)
        return;
    const TemplatePreviewPainter::Frame frame = TemplatePreviewPainter::frameOf(width);
    if (!m_grabOffset)
        m_grabOffset = TemplatePreviewPainter::hookCentre(m_look, width) - start;
    const auto within = [](double v) {
        return std::clamp(v, VideoTemplate::xyRange.lower, VideoTemplate::xyRange.upper);
    };
    // x first, then y, each written on its own as the controls write them.
    VideoTemplate look = m_look;
    look.hook.x = within((m_grabOffset->x() + current.x()) / frame.width);
    setLook(look);
    look.hook.y = within((m_grabOffset->y() + current.y()) / frame.height);
    setLook(look);
}

void TemplateEditorModel::endDrag()
{
    m_grabOffset.reset();
}
