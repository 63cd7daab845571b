#include "Views/VideoStyle/TemplatePreviewItem.h"

#include "Rendering/TemplatePreviewPainter.h"
#include "Views/Brand/BrandFonts.h"

#include <QPainter>

TemplatePreviewItem::TemplatePreviewItem(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_family(BrandFonts().sansFamily())
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &TemplatePreviewItem::updateHookRect);
}

void TemplatePreviewItem::setLookValue(const QVariant &look)
{
    if (!look.canConvert<VideoTemplate>())
        return;
    const VideoTemplate value = look.value<VideoTemplate>();
    if (value == m_look)
        return;
    m_look = value;
    updateHookRect();
    update();
    Q_EMIT lookChanged();
}

void TemplatePreviewItem::setBrandValue(const QVariant &brand)
{
    if (!brand.canConvert<BrandLook>())
        return;
    const BrandLook value = brand.value<BrandLook>();
    if (value == m_brand)
        return;
    m_brand = value;
    update();
    Q_EMIT brandChanged();
}

void TemplatePreviewItem::setEditMark(bool editMark)
{
    if (editMark == m_editMark)
        return;
    m_editMark = editMark;
    update();
    Q_EMIT editMarkChanged();
}

QString TemplatePreviewItem::accessibleName() const
{
    return TemplatePreviewPainter::accessibleName(m_look);
}

void TemplatePreviewItem::updateHookRect()
{
    const QRectF rect = width() > 0 ? TemplatePreviewPainter::hookRect(m_look, width(), m_family) : QRectF();
    if (rect == m_hookRect)
        return;
    m_hookRect = rect;
    Q_EMIT hookRectChanged();
}

void TemplatePreviewItem::paint(QPainter *painter)
{
    if (width() <= 0)
        return;
    TemplatePreviewPainter::paint(*painter, m_look, m_brand, width(), {.family = m_family, .editMark = m_editMark});
}
