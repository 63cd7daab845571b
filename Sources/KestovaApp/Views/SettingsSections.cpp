#include "Views/SettingsSections.h"

SettingsSections::SettingsSections(UserDefaults defaults, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults))
{
}

QStringList SettingsSections::sections()
{
    return {QStringLiteral("Brand"), QStringLiteral("Video style"), defaultSection()};
}

QString SettingsSections::section() const
{
    const std::optional<QString> stored = m_defaults.stringValue(key());
    return stored && sections().contains(*stored) ? *stored : defaultSection();
}

void SettingsSections::setSection(const QString &section)
{
    if (!sections().contains(section) || section == this->section())
        return;
    m_defaults.setValue(key(), section);
    Q_EMIT sectionChanged();
}
