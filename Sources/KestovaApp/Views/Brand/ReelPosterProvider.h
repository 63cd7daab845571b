#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// "image://reelposter/<percent-encoded JPEG path>?v=<time>&grey=<0|1>": a
// reel's cached poster with rounded corners, greyed for a rejected reel,
// drawn in C++ (the software renderer has no shader effects). The time in
// the id makes a new poster a new image. Only JPEG files inside `root` (the
// posters' cache folder) are read.
class ReelPosterProvider : public QQuickImageProvider
{
public:
    explicit ReelPosterProvider(QString root);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The picture: scaled to fill `target` (cropped to its shape), corners
    // rounded by `radius` pixels, grey when asked.
    static QImage shape(const QImage &source, const QSize &target, double radius, bool grey);

private:
    QString m_root;
};
