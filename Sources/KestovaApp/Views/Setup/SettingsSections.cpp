#include "Views/Setup/SettingsSections.h"

#include <algorithm>

namespace {

bool known(const QString &section)
{
    const QList<SettingsSections::Section> &all = SettingsSections::all();
    return std::any_of(all.cbegin(), all.cend(),
                       [&](const SettingsSections::Section &s) { return s.section == section; });
}

} // namespace

SettingsSections::SettingsSections(UserDefaults defaults, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults))
{
}

const QList<SettingsSections::Section> &SettingsSections::all()
{
    static const QList<Section> sections = {
        {QStringLiteral("recorder"), QStringLiteral("Recorder"), QStringLiteral("video.fill")},
        {QStringLiteral("brand"), QStringLiteral("Brand"), QStringLiteral("bubble.left.and.text.bubble.right.fill")},
        {QStringLiteral("videoStyle"), QStringLiteral("Video style"), QStringLiteral("slider.horizontal.3")},
        {QStringLiteral("buffer"), QStringLiteral("Buffer"), QStringLiteral("paperplane.fill")},
        {QStringLiteral("consent"), QStringLiteral("Recording consent"), QStringLiteral("hand.raised.fill")},
        {QStringLiteral("systemCheck"), QStringLiteral("System check"), QStringLiteral("checklist")},
        {QStringLiteral("updates"), QStringLiteral("Updates"), QStringLiteral("arrow.down.circle.fill")},
    };
    return sections;
}

QVariantList SettingsSections::sectionRows() const
{
    QVariantList rows;
    for (const Section &s : all()) {
        rows.append(QVariantMap{{QStringLiteral("section"), s.section},
                                {QStringLiteral("title"), s.title},
                                {QStringLiteral("symbol"), s.symbol}});
    }
    return rows;
}

QString SettingsSections::section() const
{
    const std::optional<QString> stored = m_defaults.stringValue(key());
    return stored && known(*stored) ? *stored : defaultSection();
}

void SettingsSections::setSection(const QString &section)
{
    if (!known(section))
        return;
    const bool shown = section == this->section();
    m_defaults.setValue(key(), section); // also over an unknown text that showed as the first section
    if (!shown)
        Q_EMIT sectionChanged();
}
