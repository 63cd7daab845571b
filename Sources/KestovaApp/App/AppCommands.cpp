#include "App/AppCommands.h"

#include "Updates/UpdateCenter.h"
#include "Views/Setup/SettingsSections.h"

#include <QCoreApplication>

AppCommands::AppCommands(UpdateCenter &updates, SettingsSections &sections, QObject *parent)
    : QObject(parent), m_updates(updates), m_sections(sections)
{
}

void AppCommands::checkForUpdates()
{
    m_updates.check(true);
    settings(QStringLiteral("updates"));
}

void AppCommands::about()
{
    Q_EMIT aboutRequested();
}

void AppCommands::settings(const QString &section)
{
    if (!section.isEmpty())
        m_sections.setSection(section);
    Q_EMIT settingsRequested();
}

void AppCommands::quit()
{
    QCoreApplication::quit();
}
