#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The recorder's own login item: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/com.veltrano.kestovarecorder.desktop) that
// starts the recorder's executable at login. The entry on disk is the only
// record; the flags show what it says, read at creation and after every
// change. Main thread only.
class LaunchAtLogin : public QObject
{
    Q_OBJECT

public:
    // `executablePath` empty: the running program's own executable.
    explicit LaunchAtLogin(QString executablePath = {}, QObject *parent = nullptr);

    // True when the autostart entry exists and is not switched off.
    bool isEnabled() const { return m_isEnabled; }
    // The sentence of the last failed change; cleared by a successful one.
    std::optional<QString> lastError() const { return m_lastError; }
    // Autostart entries need no approval: always false.
    bool requiresApproval() const { return m_requiresApproval; }

    // Re-reads the entry.
    void refresh();
    // Writes or removes the entry, records the outcome in lastError(), then
    // refresh(): the flags show the entry, not what was asked for.
    void set(bool enabled);

    // Where the entry lives.
    static QString entryPath();
    // The entry's text for an executable (its Exec line quoted per the
    // desktop-entry rules, so blanks or quotes in the path cannot split it).
    static QByteArray entryText(const QString &executablePath);

Q_SIGNALS:
    void changed();

private:
    QString m_executablePath;
    bool m_isEnabled = false;
    std::optional<QString> m_lastError;
    bool m_requiresApproval = false;
};
