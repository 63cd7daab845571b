#pragma once

#include "Recording.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RecordingStore;

// What the source tab shows in place of the player when a call's video is
// gone or can't be read: whether it was offloaded, never saved or holds
// nothing that plays, the still kept of it, a few facts and why the call
// can't be analysed again. Follows the store's listing and stills. Main
// thread.
class UnavailableSourceModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the detail pane")
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QVariantList facts READ factRows NOTIFY changed)        // [{label, value}]
    Q_PROPERTY(QString picture READ picture NOTIFY changed)            // image://thumbs/…, or empty
    Q_PROPERTY(double pictureAspect READ pictureAspect NOTIFY changed) // width / height, 16:9 without a still

public:
    struct Fact
    {
        QString label;
        QString value;
        bool operator==(const Fact &) const = default;
    };

    UnavailableSourceModel(RecordingStore *store, QString stem, std::function<QDateTime()> clock = {},
                           QObject *parent = nullptr);

    // "Offloaded" with an offload record, else "No video" without a file,
    // else "Can't be read".
    static QString label(const Recording &recording);
    // Why the call can't be analysed again; empty for a call that has a
    // video that reads.
    static QString explanation(const Recording &recording);
    // "Recorded", "Length", then for an offloaded call "Size before" and
    // "Offloaded", for a file that can't be read "File" and "Size": each
    // only when its value is known.
    static QList<Fact> facts(const Recording &recording, const QDateTime &now);

    QString label() const { return label(m_recording); }
    QString explanation() const { return explanation(m_recording); }
    QVariantList factRows() const;
    QString picture() const;
    double pictureAspect() const;

Q_SIGNALS:
    void changed();

private:
    void reload();

    QPointer<RecordingStore> m_store;
    const QString m_stem;
    const std::function<QDateTime()> m_clock;
    Recording m_recording;
};
