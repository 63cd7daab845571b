#pragma once

#include <QDateTime>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

// The thumbnails of post pictures, image://postimages/<stem>/<file>?t=<time>:
// the picture in jobs/<stem>/posts/ fitted into 120 × 150 with its aspect
// kept and 8 px rounded corners. The file's time in the address makes a
// new picture under the same name load afresh. Any thread.
class PostImageProvider : public QQuickImageProvider
{
public:
    static constexpr int frameWidth = 120;
    static constexpr int frameHeight = 150;
    static constexpr qreal cornerRadius = 8;

    // Without a workspace every address gives nothing.
    explicit PostImageProvider(const QString &workspace);

    static QUrl url(const QString &stem, const QString &file, const QDateTime &modified);

    // Nothing (a null image) for an address that names no picture of a
    // recording's posts folder.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QString m_workspace;
};
