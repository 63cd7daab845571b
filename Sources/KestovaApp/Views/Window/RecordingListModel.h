#pragma once

#include "Recording.h"
#include "Views/Window/ModelAccess.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AutoFindManager;
class RecordingStore;
class Transcriber;

// The rows of the recordings sidebar: the store's recordings (newest first)
// narrowed by the search text, each with what its row shows (title, facts,
// thumbnail, status pill, discovery line) and which entries of its menu are
// enabled. Follows the store, the selection, the runs, the transcription
// queue and automatic discovery. Main thread.
class RecordingListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY emptyNoteChanged)

public:
    enum Role {
        StemRole = Qt::UserRole + 1,
        UrlRole,
        TitleRole,
        FactsRole,
        ThumbnailRole, // image://thumbs/… or empty while there is none
        SelectedRole,
        RunningRole,
        PillLabelRole,
        PillTintRole, // a Brand palette name
        PillDotRole,
        DiscoveringRole, // automatic discovery works on it
        ReadyRole,       // "3 pieces ready" or empty
        AccessibleRole,
        CanOpenRole,
        CanOffloadRole,
        CanDeleteRole,
    };
    Q_ENUM(Role)

    struct Sources
    {
        RecordingStore *store = nullptr;     // required
        Transcriber *transcriber = nullptr;  // required
        AutoFindManager *autoFind = nullptr; // none: no discovery lines
        ModelAccess model;
        std::function<QDateTime()> now; // the clock when empty
    };

    explicit RecordingListModel(Sources sources, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int total() const;
    int selectedRow() const;
    QString emptyNote() const;
    // The recordings shown, in order.
    const QList<Recording> &rows() const { return m_rows; }
    // The recording of that URL in the store, if any.
    std::optional<Recording> recording(const QString &url) const;
    Q_INVOKABLE QString urlAt(int row) const;

    // The search: blanks and tabs trimmed at both ends; nothing left shows
    // everything, else the recordings whose title, stem, room code or call
    // name contain the text, case-insensitively in the user's locale.
    static bool matches(const Recording &recording, const QString &title, const QString &query);
    // Length and size, " · " between: "12 min · 532 KB".
    static QString facts(const Recording &recording, const QDateTime &now,
                         const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The composition root calls these when the Model publishes.
    void selectionChanged();
    void runsChanged();

Q_SIGNALS:
    void queryChanged();
    void totalChanged();
    void selectedRowChanged();
    void emptyNoteChanged();

private:
    void rebuild();
    // Reads the zone again and tells the views every row changed.
    void refreshAll(const QList<int> &roles = {});
    // Tells the views every row changed (`roles`, or all of them).
    void announceAll(const QList<int> &roles);
    QDateTime now() const;

    Sources m_sources;
    QString m_query;
    QList<Recording> m_rows;
    // The zone the rows' times are shown in, read again whenever the rows
    // are (there are none before the first rebuild): finding it means
    // reading the system's settings, too slow for every role of every row.
    QTimeZone m_zone;
};
