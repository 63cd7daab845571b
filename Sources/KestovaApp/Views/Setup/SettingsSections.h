#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings window's sections, in the order of its sidebar, and the one
// shown: kept as its raw value under "settings.section" in the user
// defaults. With none stored, or a text that names no section (one written
// by another version, say), the recorder's shows; that text stays until the
// user picks a row. Main thread.
class SettingsSections : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the settings window's sections")
    // One map per section: section (raw value), title, symbol.
    Q_PROPERTY(QVariantList sections READ sectionRows CONSTANT)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)

public:
    static QString key() { return QStringLiteral("settings.section"); }
    static QString defaultSection() { return QStringLiteral("recorder"); }

    struct Section
    {
        QString section;
        QString title;
        QString symbol;
    };
    static const QList<Section> &all();

    explicit SettingsSections(UserDefaults defaults, QObject *parent = nullptr);

    QVariantList sectionRows() const;
    QString section() const;
    // A text that names no section is ignored.
    void setSection(const QString &section);

Q_SIGNALS:
    void sectionChanged();

private:
    UserDefaults m_defaults;
};
