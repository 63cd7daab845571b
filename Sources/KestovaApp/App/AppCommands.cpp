#include "App/AppCommands.h"

#include "Updates/UpdateCenter.h"

#include <QCoreApplication>

AppCommands::AppCommands(UpdateCenter &updates, QObject *parent) : QObject(parent), m_updates(updates) {}

void AppCommands::checkForUpdates()
{
    m_updates.check(true);
}

void AppCommands::about()
{
    Q_EMIT aboutRequested();
}

void AppCommands::settings()
{
    Q_EMIT settingsRequested();
}

void AppCommands::quit()
{
    QCoreApplication::quit();
}
