#pragma once

#include "Clips/Shortlist.h"
#include "ColdOpenOverrides.h"
#include "Rendering/TemplateLibrary.h"
#include "State/Workspace.h"
#include "Views/Review/DismissedMoments.h"
#include "Views/Review/ProposedReelRules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class RenderQueueRunner;

// The proposed reels of one recording: one row per clip of its shortlist
// that has no reel and was not removed, with the values of its card; the
// header, select link, footer status and render button above and below.
// The pane sets the inputs; the ticked ids go up through `render`. Per-card
// state (options open) is kept here by clip id, since delegates die when
// scrolled away. Main thread.
class ProposedReelsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording's pane")
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool selectVisible READ selectVisible NOTIFY changed)
    Q_PROPERTY(QString selectLabel READ selectLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool renderVisible READ renderVisible NOTIFY changed)
    Q_PROPERTY(QString renderLabel READ renderLabel NOTIFY changed)
    Q_PROPERTY(bool renderEnabled READ renderEnabled NOTIFY changed)
    Q_PROPERTY(QString renderTooltip READ renderTooltip NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QVariantList pool READ pool NOTIFY changed)

public:
    enum Role {
        ClipIdRole = Qt::UserRole + 1,
        TitleRole,
        RecommendedRole,
        TierLengthRole,
        HookLineRole,
        ParagraphRole,
        FlagsRole,
        StateRole, // "proposed", "queued", "rendering", "failed"
        StateChipRole,
        FailureRole,
        CheckedRole,
        CheckableRole,
        RemovableRole,
        GoldBorderRole,
        RangeTextRole,
        CaptionRole,
        CaptionMarkupRole, // "Caption" in bold, then the caption escaped
        CanPreviewRole,
        PreviewingRole,
        TemplateNameRole,
        TemplateEnabledRole,
        TemplateTooltipRole,
        CurrentTemplateRole,
        HasOverrideRole,
        ColdOpenShownRole,
        ColdOpenOnRole,
        OptionsOpenRole,
        LinkedCountRole,
    };
    Q_ENUM(Role)

    ProposedReelsModel(QString stem, RenderQueueRunner &queue, DismissedMoments dismissed,
                       std::optional<QString> bundle = Workspace::resourceBundle(), QObject *parent = nullptr);

    // ---- Inputs from the pane ----
    // A different shortlist seeds the selection again (earlier ticks lost).
    void setShortlist(const std::optional<Shortlist> &shortlist);
    // Ids with a reel (as the file names carry them); they leave the ticks.
    void setRendered(const QSet<QString> &ids);
    // Ids of the recording's queued or rendering jobs.
    void setRendering(const QSet<QString> &ids);
    void setBusy(bool busy);
    // The number of linked post rows of each clip id.
    void setLinkedCounts(const QHash<QString, int> &counts);
    // The shared player's stop time, none when it plays freely.
    void setPlayerStopAt(std::optional<double> stopAt);

    // The pane came on screen: seeds the ticks and reads the per-clip choices.
    Q_INVOKABLE void shown();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString eyebrow() const;
    QString subtitle() const;
    bool selectVisible() const { return !m_rows.isEmpty(); }
    QString selectLabel() const;
    bool busy() const { return m_busy; }
    QString statusKind() const;
    QString statusText() const;
    bool renderVisible() const { return !m_rows.isEmpty(); }
    QString renderLabel() const;
    bool renderEnabled() const;
    QString renderTooltip() const;
    QString notes() const;
    QVariantList pool() const;

    QStringList chosen() const;
    const QSet<QString> &selected() const { return m_selected; }
    const QMap<QString, QString> &overrides() const { return m_overrides; }
    const ColdOpenOverrides::Map &coldOpen() const { return m_coldOpen; }
    ProposedReelRules::CardState state(const QString &clipID) const;

    // ---- The user's actions ----
    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void selectAllOrNone();
    Q_INVOKABLE void renderSelected();
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void retry(int row);
    Q_INVOKABLE void clearFailure(int row);
    Q_INVOKABLE void setOptionsOpen(int row, bool open);
    Q_INVOKABLE void chooseTemplate(int row, const QString &templateID);
    Q_INVOKABLE void useSuggestedTemplate(int row);
    Q_INVOKABLE void setColdOpen(int row, bool on);
    Q_INVOKABLE void togglePreview(int row);

Q_SIGNALS:
    void changed();
    // The ids exactly as the shortlist spells them.
    void render(const QStringList &ids);
    void previewRequested(double start, double end);
    void stopRequested();

private:
    void seed();
    void loadChoices();
    void readOverrides();
    void readColdOpen();
    void rebuild();
    void refreshRows();
    const Shortlist::Clip *clip(int row) const;

    const QString m_stem;
    RenderQueueRunner &m_queue;
    DismissedMoments m_dismissedStore;
    TemplateLibrary m_library;

    std::optional<Shortlist> m_shortlist;
    QSet<QString> m_rendered;
    QSet<QString> m_rendering;
    bool m_busy = false;
    QHash<QString, int> m_linked;
    std::optional<double> m_stopAt;

    QSet<QString> m_selected;
    bool m_seeded = false;
    QMap<QString, QString> m_overrides;
    ColdOpenOverrides::Map m_coldOpen;
    bool m_coldOpenDefault = true;
    QSet<QString> m_dismissed;
    QSet<QString> m_optionsOpen;
    QList<Shortlist::Clip> m_rows;
};
