#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
}

UserDefaults UserDefaults::forApplication(const QString &configHome, const QString &applicationId)
{
    return UserDefaults(configHome + u'/' + applicationId + QStringLiteral("/defaults.ini"));
}

UserDefaults UserDefaults::standard(const QString &applicationId)
{
    return forApplication(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), applicationId);
}

QStringList UserDefaults::keys() const
{
    return QSettings(m_filePath, QSettings::IniFormat).allKeys();
}

QJsonValue UserDefaults::value(const QString &key) const
{
    const QVariant stored = QSettings(m_filePath, QSettings::IniFormat).value(key);
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return QJsonValue(QJsonValue::Undefined);
    // A scalar is not a JSON document by itself: read it as a list's element.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + stored.toString().toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isBool())
        return std::nullopt;
    return stored.toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : stored.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

QVariant UserDefaults::entry(const QString &key) const
{
    return QSettings(m_filePath, QSettings::IniFormat).value(key);
}

void UserDefaults::setEntry(const QString &key, const QVariant &entry)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, entry);
    settings.sync();
}

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // the element without the list's brackets
    QSettings settings(m_filePath, QSettings::IniFormat);
    const QString stored = QString::fromUtf8(text);
    // The same value is not written again: the file would be rewritten
    // (and flushed to disk) for nothing, as at every start.
    if (settings.value(key) == stored)
        return;
    settings.setValue(key, stored);
    settings.sync();
}

void UserDefaults::remove(const QString &key)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
}
