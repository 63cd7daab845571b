#include "Views/Brand/PostImageProvider.h"

#include "Ledger/PostsStore.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString providerName = QStringLiteral("postimages");

} // namespace

PostImageProvider::PostImageProvider(const QString &workspace)
    : QQuickImageProvider(QQuickImageProvider::Image), m_workspace(workspace)
{
}

QUrl PostImageProvider::url(const QString &stem, const QString &file, const QDateTime &modified)
{
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(stem)) + u'/' +
                       QString::fromLatin1(QUrl::toPercentEncoding(file)) +
                       QStringLiteral("?t=%1").arg(modified.toMSecsSinceEpoch());
    return QUrl(QStringLiteral("image://") + providerName + u'/' + id);
}

QImage PostImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.section(u'?', 0, 0).split(u'/');
    if (m_workspace.isEmpty() || parts.size() != 2)
        return {};
    const QString stem = QUrl::fromPercentEncoding(parts[0].toUtf8());
    SocialPost post;
    post.image = QUrl::fromPercentEncoding(parts[1].toUtf8());
    // The same check as every other reader of a post's picture: one plain
    // name in the recording's posts folder, the file there.
    const std::optional<QString> path = PostsStore::image(post, stem, m_workspace);
    if (!path)
        return {};
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    const QImage scaled = picture.scaled(frameWidth, frameHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage rounded(scaled.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, scaled);
    painter.end();
    if (size)
        *size = rounded.size();
    return rounded;
}
