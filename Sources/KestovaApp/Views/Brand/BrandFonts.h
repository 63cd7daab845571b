#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class FontSystem;
class QJSEngine;
class QQmlEngine;

// The design system's font families as the views read them
// (`BrandFonts.sansFamily`, `BrandFonts.serifFamily`): the brand's faces
// once the bundle's fonts are registered and the faces resolve, the system
// font otherwise (the system's serif design for the serif).
//
// The brand's faces are tried first, then their nearest free designs that
// the program ships or depends on: Instrument Serif, else Noto Serif
// Display (regular and italic, from the bundle); Inter Tight, else Inter.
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
    // One registration of a fonts folder and what it found; the process
    // has one (`registerFonts`), tests make their own.
    struct Registration
    {
        bool registered = false;
        // The brand family that resolved; empty when it falls back.
        QString serifFamily;
        QString sansFamily;

        // Registers the TrueType files of `folder` with `fonts`, once:
        // later calls do nothing. Logs a missing folder, each file that
        // cannot be registered, and which families fall back.
        void run(const QString &folder, FontSystem &fonts);
    };

    explicit BrandFonts(QObject *parent = nullptr);
    static BrandFonts *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Registers the bundle's fonts folder (empty: there is no bundle) with
    // the platform, once per process, before any window is built.
    static void registerFonts(const QString &folder);
    static const Registration &registration();
    static bool sansAvailable();
    static bool serifAvailable();

    QString sansFamily() const;
    QString serifFamily() const;
};
