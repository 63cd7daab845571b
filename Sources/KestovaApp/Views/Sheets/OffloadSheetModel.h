#pragma once

#include "Library/Offload.h"
#include "Recording.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The offload confirmation, for one call or, in bulk, for every fully
// handled call: what moves to the Trash and the space it frees, what stays,
// and the proposed clips that are lost. The previews are taken once, when
// the sheet opens; "Move to Trash" offloads the listed calls one after
// another and either closes the sheet (`finished`) or shows one line per
// call that failed. Pressing it again runs only the calls this sheet has not
// offloaded yet. Closing the sheet does not stop a run. Main thread.
class OffloadSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the rail or the detail pane")
    Q_PROPERTY(bool bulk READ bulk CONSTANT)
    Q_PROPERTY(QString titleMarkup READ titleMarkup CONSTANT)
    Q_PROPERTY(bool hasPreviews READ hasPreviews CONSTANT)
    Q_PROPERTY(QString emptyNote READ emptyNote CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QVariantList calls READ calls CONSTANT) // [{stem, title, size}]
    Q_PROPERTY(QString warning READ warning CONSTANT)
    Q_PROPERTY(QStringList lostLines READ lostLines CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)

public:
    // `recordings` as listed when the sheet is asked for, in that order.
    OffloadSheetModel(const QList<Recording> &recordings, bool bulk, Offload::Services services,
                      QObject *parent = nullptr);

    // The calls the bulk form offers: those `Offload::fullyHandled` finds
    // with the ledger (reels.json in `stateRoot`, read without its lock) and
    // the channels the scheduler posts to (the saved channels less the
    // platforms switched off in the workspace's settings.json).
    static QList<Recording> handledCalls(const Offload::Services &services, const QString &stateRoot,
                                         const QString &workspace);

    // The clips the search proposed for `stem` (its shortlist, none when
    // unreadable) and those with a reel file under `workspace`.
    static Offload::Clips searchedClips(const QString &stem, const QString &workspace);

    const QList<OffloadPreview> &previews() const { return m_previews; }
    bool bulk() const { return m_bulk; }
    QString titleMarkup() const;
    bool hasPreviews() const { return !m_previews.isEmpty(); }
    QString emptyNote() const;
    qint64 total() const;
    QString summary() const;
    QVariantList calls() const;
    QString warning() const;
    QStringList lostLines() const;
    QString error() const { return m_error; }
    bool working() const { return m_working; }
    QString confirmTitle() const;
    bool confirmEnabled() const { return hasPreviews() && !m_working; }

    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void changed();
    // Every call was offloaded: the sheet closes.
    void finished();

private:
    struct Run;
    static void offloadNext(const std::shared_ptr<Run> &run);
    QString titleOf(const Recording &recording) const;

    const Offload::Services m_services;
    const bool m_bulk;
    QList<OffloadPreview> m_previews;
    QSet<QString> m_offloaded; // stems this sheet has offloaded
    bool m_working = false;
    QString m_error;
};
