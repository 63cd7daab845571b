#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

// The recorder's user defaults: a small typed store over an INI file. Every
// value is kept as its JSON text, so a flag, a number, a text and a list of
// texts read back as what was written (a one-element list is not a text,
// "true" the text is not the flag). Writes reach the file at once.
class UserDefaults
{
public:
    // The store at `filePath`.
    explicit UserDefaults(const QString &filePath);
    // The recorder's own store: the config folder, then the recorder's
    // application id, then "defaults.ini".
    static UserDefaults standard();
    ~UserDefaults();
    UserDefaults(UserDefaults &&) noexcept;
    UserDefaults &operator=(UserDefaults &&) noexcept;

    QString filePath() const;

    // Undefined when the key is missing or its stored text is not JSON.
    QJsonValue value(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // Absent unless the value is a list whose every element is a text.
    std::optional<QStringList> stringListValue(const QString &key) const;

    // An undefined value removes the key.
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};
