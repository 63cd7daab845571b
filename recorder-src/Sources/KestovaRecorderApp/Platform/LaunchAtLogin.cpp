#include "Platform/LaunchAtLogin.h"

#include "RecorderLoginItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <utility>

LaunchAtLogin::LaunchAtLogin(QString executablePath, QObject *parent)
    : QObject(parent), m_executablePath(std::move(executablePath))
{
    if (m_executablePath.isEmpty())
        m_executablePath = QCoreApplication::applicationFilePath();
    refresh();
}

QString LaunchAtLogin::entryPath()
{
    return KVSupport::RecorderLoginItem::entryPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QByteArray LaunchAtLogin::entryText(const QString &executablePath)
{
    return KVSupport::RecorderLoginItem::entryText(executablePath);
}

void LaunchAtLogin::refresh()
{
    QFile file(entryPath());
    // Desktop environments switch an entry off in place.
    m_isEnabled = file.open(QIODevice::ReadOnly) && KVSupport::RecorderLoginItem::isSwitchedOn(file.readAll());
    m_requiresApproval = false;
    Q_EMIT changed();
}

void LaunchAtLogin::set(bool enabled)
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_lastError = enabled ? KVSupport::RecorderLoginItem::write(configHome, m_executablePath)
                          : KVSupport::RecorderLoginItem::remove(configHome);
    refresh();
}
