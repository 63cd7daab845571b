#pragma once

#include "Rendering/BrandLook.h"
#include "Rendering/VideoTemplate.h"

#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The live preview of a look (`TemplatePreview` in the views): the look on
// a 9:16 frame as wide as the item, painted in C++ (the software renderer
// has no shader effects). `look` is a VideoTemplate and `brand` a BrandLook,
// each as a variant; `editMark` draws the editor's dashed outline around a
// movable hook box, whose place `hookRect` tells the view's drag handler.
class TemplatePreviewItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TemplatePreview)
    Q_PROPERTY(QVariant look READ lookValue WRITE setLookValue NOTIFY lookChanged)
    Q_PROPERTY(QVariant brand READ brandValue WRITE setBrandValue NOTIFY brandChanged)
    Q_PROPERTY(bool editMark READ editMark WRITE setEditMark NOTIFY editMarkChanged)
    Q_PROPERTY(QRectF hookRect READ hookRect NOTIFY hookRectChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY lookChanged)

public:
    explicit TemplatePreviewItem(QQuickItem *parent = nullptr);

    QVariant lookValue() const { return QVariant::fromValue(m_look); }
    void setLookValue(const QVariant &look);
    QVariant brandValue() const { return QVariant::fromValue(m_brand); }
    void setBrandValue(const QVariant &brand);
    bool editMark() const { return m_editMark; }
    void setEditMark(bool editMark);
    QRectF hookRect() const { return m_hookRect; }
    QString accessibleName() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void lookChanged();
    void brandChanged();
    void editMarkChanged();
    void hookRectChanged();

private:
    void updateHookRect();

    VideoTemplate m_look;
    BrandLook m_brand;
    bool m_editMark = false;
    QRectF m_hookRect;
    QString m_family;
};
