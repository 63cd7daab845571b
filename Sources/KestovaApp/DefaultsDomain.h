#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// One program's user defaults: "<config folder>/<application id>/defaults.ini",
// each value kept as its JSON text so that a flag, a number, a text and a
// list read back as what was written. Our two programs keep their
// preferences this way; the content application also reads the earlier
// recorder's domain and writes single keys into the current recorder's.
// Every call opens the file afresh, so writes by the owning program in
// between are seen and never overwritten wholesale.
class DefaultsDomain
{
public:
    explicit DefaultsDomain(QString filePath);
    DefaultsDomain(const QString &configHome, const QString &applicationId);

    QString filePath() const { return m_filePath; }

    QStringList keys() const;
    // Undefined when the key is missing or its stored text is not JSON.
    QJsonValue value(const QString &key) const;
    bool isTrue(const QString &key) const;

    // Writes this one key; the other keys on disk stay as they are.
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

private:
    QString m_filePath;
};
