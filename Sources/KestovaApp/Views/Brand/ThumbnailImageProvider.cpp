#include "Views/Brand/ThumbnailImageProvider.h"

#include "Library/RecordingStore.h"
#include "LocalPath.h"

#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QUrlQuery>

namespace {

constexpr qreal defaultRadius = 6;
const QSize defaultSize(128, 72);

} // namespace

ThumbnailImageProvider::ThumbnailImageProvider(const RecordingStore *store)
    : QQuickImageProvider(QQuickImageProvider::Image), m_store(store)
{
    if (!store)
        return;
    copyStills();
    QObject::connect(store, &RecordingStore::thumbnailsChanged, this, [this] { copyStills(); });
}

void ThumbnailImageProvider::copyStills()
{
    if (!m_store)
        return;
    const QHash<QString, QImage> stills = m_store->thumbnails(); // implicitly shared copies
    QMutexLocker lock(&m_lock);
    m_stills = stills;
}

QString ThumbnailImageProvider::source(const QString &stem, const QString &query)
{
    return QStringLiteral("image://thumbs/") +
           QString::fromLatin1(KVSupport::LocalPath::toNative(stem).toPercentEncoding()) + u'?' + query;
}

QImage ThumbnailImageProvider::rounded(const QImage &still, QSize target, qreal radius)
{
    if (still.isNull() || target.isEmpty())
        return {};
    // Scale to fill, then take the centre.
    const QImage filled = still.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect centre((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2, target.width(),
                       target.height());
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(image.rect()), radius, radius);
    painter.setClipPath(shape);
    painter.drawImage(QPoint(0, 0), filled, centre);
    return image;
}

QImage ThumbnailImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    // The engine hands the address back with what decodes as UTF-8 decoded
    // and the rest still encoded; both read back as the stem's bytes.
    const QString stem =
        KVSupport::LocalPath::fromNative(QByteArray::fromPercentEncoding((mark < 0 ? id : id.left(mark)).toUtf8()));
    const QUrlQuery query(mark < 0 ? QString() : id.mid(mark + 1));
    bool radiusGiven = false;
    const qreal radius = query.queryItemValue(QStringLiteral("radius")).toDouble(&radiusGiven);

    QImage still;
    if (m_store && QThread::currentThread() == m_store->thread()) {
        // On the store's thread the store itself is current, also before
        // its change signal reached this provider.
        still = m_store->thumbnails().value(stem);
    } else {
        QMutexLocker lock(&m_lock);
        still = m_stills.value(stem);
    }
    QSize target = requestedSize;
    if (target.width() <= 0 && target.height() <= 0)
        target = still.isNull() ? defaultSize : still.size();
    else if (target.width() <= 0 || target.height() <= 0) {
        // One side given: the other follows the still's (or 16:9) proportions.
        const QSize shape = still.isNull() ? defaultSize : still.size();
        target = shape.scaled(target.width() > 0 ? QSize(target.width(), INT_MAX) : QSize(INT_MAX, target.height()),
                              Qt::KeepAspectRatio);
    }
    QImage image = rounded(still, target, radiusGiven && radius >= 0 ? radius : defaultRadius);
    if (image.isNull()) {
        image = QImage(target, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}
