#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickImageProvider>
#include <QString>

class RecordingStore;

// `image://thumbs/<stem>[?radius=<r>&rev=<n>]`: the recording's still from
// the recordings store, cropped to fill the requested size and with its
// corners rounded (radius 6 unless given) here, in C++, so that the views need
// no shader. `rev` only makes a new address when the store publishes a new
// still for the stem (`RecordingListModel` gives the address). A stem
// without a still yet, or no store, gives an empty image: the view shows its
// placeholder.
class ThumbnailImageProvider : public QQuickImageProvider
{
public:
    // `store` may be null (views without recordings).
    explicit ThumbnailImageProvider(const RecordingStore *store);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The address of the stem's still with `query` ("rev=…"): the bytes of
    // the stem's file name percent-encoded, so that every stem ("#", "?",
    // bytes that are not UTF-8) comes back whole.
    static QString source(const QString &stem, const QString &query);

    // `still` cropped to fill `target` and rounded by `radius` pixels.
    static QImage rounded(const QImage &still, QSize target, qreal radius);

private:
    void copyStills();

    QPointer<const RecordingStore> m_store;
    QMutex m_lock; // the images are read from the image loader's thread too
    QHash<QString, QImage> m_stills;
};
