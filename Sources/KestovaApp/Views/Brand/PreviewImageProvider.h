#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// The pictures of the video style screen, read from the workspace's
// .previews folder by key: "image://lookstill/<key>?v=<n>&r=<radius>" (a
// look's still, <key>.jpg) and "image://postsample/<key>?r=<radius>" (an
// image-post sample, <key>.png). Scaled to fill the requested size, corners
// rounded by `r` pixels of it. Only names the caches write are read: any
// other id gives nothing. Any thread.
class PreviewImageProvider : public QQuickImageProvider
{
public:
    enum class Kind { LookStill, PostSample };

    // Without a workspace every address gives nothing.
    PreviewImageProvider(const QString &workspace, Kind kind);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QString m_workspace;
    Kind m_kind;
};
