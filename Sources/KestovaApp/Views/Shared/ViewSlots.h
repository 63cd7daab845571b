#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Places for views that other parts of the program add over time (banners,
// sheets, the detail pane): `ViewSlots.source("InviteSheet")` is the view
// file's address when the module has it, else an empty address, so that a
// `ViewSlot` stays empty without a warning until the view exists.
class ViewSlots : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ViewSlots(QObject *parent = nullptr);
    static ViewSlots *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The address of qml/<view>.qml or qml/<Folder>/<view>.qml in the module
    // (any folder of qml/ but the design system's Brand/), or empty when it
    // is not there or `view` is not one plain name.
    Q_INVOKABLE static QUrl source(const QString &view);
    // Whether `object` is a visual item (a sheet or menu is not).
    Q_INVOKABLE static bool isItem(QObject *object);
    // Makes the view at `source` inside `slot` (its visual parent when it
    // is an item, its owner always) with those of `properties` that the view
    // has; null (and the reason logged) when it cannot be made.
    Q_INVOKABLE static QObject *make(const QUrl &source, QQuickItem *slot, const QVariantMap &properties);
    // Ends a view made by `make`.
    Q_INVOKABLE static void unmake(QObject *view);
};
