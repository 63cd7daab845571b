#pragma once

#include "Rendering/TemplateLibrary.h"
#include "State/Workspace.h"
#include "Views/Review/RenderedReels.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ReviewStore;

// The rendered reels of one recording: one row per reel file in review
// order (rejected last), with its card's values and its status badge; the
// counts line and the review store's message above. Review actions go to
// the review store; play goes up as a signal, re-renders through the
// function the pane sets (the card shows and opens its file itself). Poster and length are read off the
// main thread and kept here by file, since delegates die when scrolled away.
class ReelsGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording's pane")
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool fadeVisible READ fadeVisible NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(QVariantList pool READ pool NOTIFY changed)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        TitleRole,
        RejectedRole,
        BadgeTextRole,
        BadgeTintRole,
        DetailKindRole, // "", "channels", "note", "error"
        DetailTextRole,
        RerenderNoteRole,
        RerenderNoteHelpRole,
        ReviewButtonsRole, // [{text, action, gold, help}]
        CanApproveRole,
        CanRejectRole,
        RerenderEnabledRole,
        RerenderHelpRole,
        CurrentLookRole,
        PosterRole,
        LengthRole,
        HasCaptionRole,
        CopiedRole,
    };
    Q_ENUM(Role)

    using Clock = std::function<QDateTime()>;
    static constexpr int copiedMilliseconds = 1500;

    ReelsGridModel(QString stem, ReviewStore &review, QString thumbsDir,
                   std::optional<QString> bundle = Workspace::resourceBundle(), Clock clock = {},
                   QObject *parent = nullptr);

    // ---- Inputs from the pane ----
    void setReels(const QStringList &files);
    void setBusy(bool busy);
    void setOffloaded(bool offloaded);
    void setVideoMissing(bool missing);
    // Queues re-renders of reel ids and answers the ids it took.
    void setRerender(RenderedReels::Rerender rerender) { m_rerender = std::move(rerender); }

    // The pane came on screen: posters, lengths and captions are read again.
    Q_INVOKABLE void shown();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString countsLine() const;
    QString message() const;
    bool fadeVisible() const { return m_files.size() >= 4; }
    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    double cardWidth() const { return RenderedReels::cardWidth(m_availableWidth); }
    QVariantList pool() const;
    std::optional<QString> rerenderBlock() const;
    const QStringList &ordered() const { return m_ordered; }

    Q_INVOKABLE void clearMessage();
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void schedule(int row);
    Q_INVOKABLE void approve(int row);
    Q_INVOKABLE void reject(int row);
    Q_INVOKABLE void undo(int row);
    Q_INVOKABLE void retry(int row);
    Q_INVOKABLE void review(int row, const QString &action);
    Q_INVOKABLE void rerender(int row);
    Q_INVOKABLE void rerenderAs(int row, const QString &templateID);
    Q_INVOKABLE void copyCaption(int row);

Q_SIGNALS:
    void changed();
    void playRequested(const QString &path);

private:
    struct Loaded
    {
        QString poster;         // the cached JPEG, empty without one
        qint64 posterStamp = 0; // its modification time, in the URL
        std::optional<double> duration;
        std::optional<QString> caption;
        QDateTime videoStamp; // the video's time when it was read
        bool loading = false;
        QList<QDateTime> copies{}; // when the caption was copied
    };

    void reorder();
    void refresh();
    // A role's value while the ledger is not known; none for the roles it
    // does not decide.
    std::optional<QVariant> unknownLedger(int role) const;
    void load(const QString &path);
    void applyLoaded(const QString &path, const QDateTime &stamp, bool poster, std::optional<double> duration);
    QString path(int row) const;
    std::optional<QString> choiceFor(const QString &path) const;
    bool copied(const Loaded &loaded) const;
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    const QString m_stem;
    ReviewStore &m_review;
    const QString m_thumbsDir;
    TemplateLibrary m_library;
    Clock m_clock;
    RenderedReels::Rerender m_rerender;

    QStringList m_files;
    QStringList m_ordered;
    bool m_busy = false;
    bool m_offloaded = false;
    bool m_videoMissing = false;
    double m_availableWidth = 820;
    QHash<QString, Loaded> m_loaded;
};
