#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A private home for one test: HOME and the XDG folders point into a fresh
// temporary folder for the fixture's life and are restored afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString home() const;
    QString dataHome() const;   // XDG_DATA_HOME
    QString configHome() const; // XDG_CONFIG_HOME
    QString stateHome() const;  // XDG_STATE_HOME
    QString cacheHome() const;  // XDG_CACHE_HOME
    QString runtimeDir() const; // XDG_RUNTIME_DIR
    QString videos() const;     // the XDG videos folder

    // A path under the temporary home.
    QString path(const QString &relative) const;

private:
    void setVariable(const char *name, const QString &value);

    QTemporaryDir m_dir;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};
