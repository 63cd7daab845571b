#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString recorderApplicationId = QStringLiteral("com.veltrano.kestovarecorder");

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserDefaults UserDefaults::standard()
{
    return UserDefaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
                        recorderApplicationId + QStringLiteral("/defaults.ini"));
}

UserDefaults::~UserDefaults() = default;
UserDefaults::UserDefaults(UserDefaults &&) noexcept = default;
UserDefaults &UserDefaults::operator=(UserDefaults &&) noexcept = default;

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

QJsonValue UserDefaults::value(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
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

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // the element without the list's brackets
    m_settings->setValue(key, QString::fromUtf8(text));
    m_settings->sync();
}

void UserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}
