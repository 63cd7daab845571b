#pragma once

#include "Ledger/ImagePostSettings.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ImagePostPreviews;

// The image-post section of the video style screen: one tile per picture
// template (switched on or off, with its sample in the user's brand), the
// picture size, and the default template of each post type. Every change is
// saved into settings.json at once; a failed save shows "Couldn't save
// settings.json: <reason>" until a save succeeds, and the tiles keep the
// choice. Main thread.
class ImagePostsGalleryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video style screen")
    Q_PROPERTY(QStringList sizeLabels READ sizeLabels CONSTANT)
    Q_PROPERTY(int sizeIndex READ sizeIndex NOTIFY settingsChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY settingsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum Role {
        TemplateRole = Qt::UserRole + 1,
        NameRole,
        OnRole,
        SampleRole, // "image://postsample/<key>", or empty while there is none
    };

    // How a change is stored; ImagePostSettings::save by default.
    using Save = std::function<std::optional<QString>(const ImagePostSettings &)>;

    ImagePostsGalleryModel(ImagePostPreviews *previews, ImagePostSettings settings, Save save = {},
                           QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ImagePostSettings &settings() const { return m_settings; }
    QStringList sizeLabels() const;
    int sizeIndex() const;
    // Width over height of a tile: 1 for square pictures, 0.8 otherwise.
    double aspect() const;
    // One row per post type: {"kind", "label", "choices": [{"value", "text"}], "currentIndex"}.
    QVariantList kinds() const;
    QString error() const { return m_error; }

    // The tile is shown: its sample is asked for now and whenever the
    // cache publishes.
    Q_INVOKABLE void request(int row);
    // Switches a template on (at the end of the list) or off (every time it is listed).
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void chooseSize(int index);
    Q_INVOKABLE void chooseDefault(const QString &kind, const QString &templateName);

Q_SIGNALS:
    void settingsChanged();
    void errorChanged();

private:
    QString sampleOf(int row);
    void refreshSamples();
    void store();

    QPointer<ImagePostPreviews> m_previews;
    ImagePostSettings m_settings;
    Save m_save;
    QSet<int> m_requested;
    QHash<int, QString> m_samples;
    QString m_error;
};
