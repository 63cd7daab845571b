#pragma once

#include "State/DiskRoom.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The window's banner for a full disk under the program's cache folder
// (the home's disk, as a rule): one sentence naming the disk, as a write
// that found no room says it elsewhere. Nothing the program keeps there can
// be written meanwhile. Looked at again now and then: often while it shows,
// so that making room takes it away, and seldom while there is room, so
// that a disk that fills while the window is up is said too. Main thread.
class FullDiskBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program's one banner, from App")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)

public:
    static constexpr int recheckMilliseconds = 5000;
    static constexpr int roomyRecheckMilliseconds = 15000;

    // Looks at the disk of `folder` at once.
    explicit FullDiskBannerModel(QString folder, QObject *parent = nullptr);

    bool shown() const { return m_full.has_value(); }
    // "The disk is full: there is no room left in “<disk>”."; empty while
    // there is room.
    QString sentence() const;

Q_SIGNALS:
    void changed();

private:
    void look();

    const QString m_folder;
    std::optional<DiskRoom> m_full; // the disk while it is full
    QTimer m_recheck;
};
