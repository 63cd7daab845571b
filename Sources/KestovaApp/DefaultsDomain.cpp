#include "DefaultsDomain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

DefaultsDomain::DefaultsDomain(QString filePath) : m_filePath(std::move(filePath)) {}

DefaultsDomain::DefaultsDomain(const QString &configHome, const QString &applicationId)
    : m_filePath(configHome + u'/' + applicationId + QStringLiteral("/defaults.ini"))
{
}

QStringList DefaultsDomain::keys() const
{
    return QSettings(m_filePath, QSettings::IniFormat).allKeys();
}

QJsonValue DefaultsDomain::value(const QString &key) const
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

bool DefaultsDomain::isTrue(const QString &key) const
{
    return value(key) == QJsonValue(true);
}

void DefaultsDomain::setValue(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // the element without the list's brackets
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, QString::fromUtf8(text));
    settings.sync();
}

void DefaultsDomain::remove(const QString &key)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
}
