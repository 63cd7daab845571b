#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The design system's font families as the views read them
// (`BrandFonts.sansFamily`): the brand's sans font once the bundle's fonts
// are registered and it is there, the system font otherwise (the system's
// serif design for the serif).
class BrandFonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString sansFamily READ sansFamily CONSTANT)
    Q_PROPERTY(QString serifFamily READ serifFamily CONSTANT)
    Q_PROPERTY(bool sansAvailable READ sansAvailable CONSTANT)
    Q_PROPERTY(bool serifAvailable READ serifAvailable CONSTANT)

public:
    explicit BrandFonts(QObject *parent = nullptr);
    static BrandFonts *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Registers the TrueType files of `folder` (the bundle's fonts folder)
    // with the application, once per process: later calls do nothing. Logs a
    // missing folder, each file that cannot be registered, and which families
    // fall back to system fonts.
    static void registerFonts(const QString &folder);
    static bool sansAvailable();
    static bool serifAvailable();

    QString sansFamily() const;
    QString serifFamily() const;
};
