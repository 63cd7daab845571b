#pragma once

#include "Rendering/BrandLook.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LookPreviews;
class TemplateLibrary;

// The tiles of the video style screen's looks: every look of the library
// in its order, whether it is in the active pool, its still once the look
// cache has one, and whether that still is being rendered. A tile asks for
// its still (`request`) each time it comes into view, which lets failed
// stills be tried again; from then on it follows the cache, and only a tile
// whose still changed is told so. Main thread.
class LookGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video style screen")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        BuiltinRole,
        ActiveRole,
        LookRole,
        StillRole,   // "image://lookstill/<key>?v=<n>", or empty while there is none
        PendingRole, // no still yet, and its render is queued or running (not failed)
        PencilTooltipRole,
    };

    // Both may be null (no looks; no stills).
    LookGridModel(TemplateLibrary *library, LookPreviews *previews, BrandLook brand, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The tile of `row` came into view: the cache's failed stills are
    // forgotten, and this tile's still is asked for now and whenever the
    // cache publishes.
    Q_INVOKABLE void request(int row);

private:
    struct Still
    {
        QString address;
        bool pending = false;
        bool operator==(const Still &) const = default;
    };

    Still stillOf(int row);
    void update(int row);
    void refreshStills();
    void reset();

    QPointer<TemplateLibrary> m_library;
    QPointer<LookPreviews> m_previews;
    BrandLook m_brand;
    QSet<QString> m_requested; // look ids
    QHash<QString, Still> m_stills; // by look id
};
