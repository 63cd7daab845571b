#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The settings window's pages and the one shown, kept under
// "settings.section" in the user defaults; with none (or an unknown one)
// stored, the system check shows, so that opening the settings starts
// nothing else (such as the brand interview). Main thread.
class SettingsSections : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the settings window's sections")
    Q_PROPERTY(QStringList sections READ sections CONSTANT)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)

public:
    static QString key() { return QStringLiteral("settings.section"); }
    static QString defaultSection() { return QStringLiteral("System check"); }

    explicit SettingsSections(UserDefaults defaults, QObject *parent = nullptr);

    // Page names as shown, in order.
    static QStringList sections();
    QString section() const;
    void setSection(const QString &section);

Q_SIGNALS:
    void sectionChanged();

private:
    UserDefaults m_defaults;
};
