#pragma once

#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/SchedulerStatus.h"
#include "Scheduler/DraftScheduling.h"
#include "Views/Review/ScheduleNetworkListModel.h"
#include "Views/Review/ScheduleRowListModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AutoSchedulerRunner;
class ReviewStore;

// The schedule sheet's state and actions: how automatic posting stands,
// a plan of the Buffer drafts and its confirmation, passes on request, and
// the settings column. One model per presentation, so every opening starts
// without a plan or an outcome. Planning and confirming run on a worker;
// their results come back to the main thread while the model lives, and a
// confirm always runs to its end and asks the runner for a pass after it.
class ScheduleSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString summary READ summary NOTIFY statusChanged)
    Q_PROPERTY(QString problemText READ problemText NOTIFY statusChanged)
    Q_PROPERTY(QString problemAction READ problemAction NOTIFY statusChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString syncTitle READ syncTitle NOTIFY runningChanged)
    Q_PROPERTY(QString planTitle READ planTitle NOTIFY planChanged)
    Q_PROPERTY(bool planEnabled READ planEnabled NOTIFY planChanged)
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
    Q_PROPERTY(ScheduleRowListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QStringList notes READ notes NOTIFY planChanged)
    Q_PROPERTY(QStringList collisions READ collisions NOTIFY planChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY planChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY planChanged)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY planChanged)
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle NOTIFY planChanged)
    Q_PROPERTY(QStringList outcomeLines READ outcomeLines NOTIFY planChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString queueLimitLabel READ queueLimitLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString reelsPerDayLabel READ reelsPerDayLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString postsPerDayLabel READ postsPerDayLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString settingsError READ settingsError NOTIFY settingsChanged)
    Q_PROPERTY(QString settingsFileLine READ settingsFileLine NOTIFY settingsChanged)
    Q_PROPERTY(ScheduleNetworkListModel *networks READ networks CONSTANT)
    Q_PROPERTY(QString agentNote READ agentNote NOTIFY agentNoteChanged)

public:
    struct Services
    {
        QPointer<ReviewStore> review;
        QPointer<AutoSchedulerRunner> runner;
        QString stateRoot;                                    // autoschedule.json's folder
        std::function<SchedulerEnv()> makeEnv;                // one run's environment, main thread
        std::function<QString()> agentStatus;                 // blocking: asked on a worker
        bool embedded = false;                                // the background helper can exist
        std::function<QList<PublishJob::Channel>()> channels; // the saved Buffer channels
        QTimeZone zone = QTimeZone::systemTimeZone();
        std::function<QDateTime()> clock{}; // the current time when unset
    };
    struct Problem
    {
        QString text;
        bool tryAgain = false;
        bool operator==(const Problem &) const = default;
    };
    enum class Stepper { queueLimit, reelsPerDay, postsPerDay };
    Q_ENUM(Stepper)

    static inline const QString tryAgainTitle = QStringLiteral("Try again");

    // The live services.
    explicit ScheduleSheetModel(QObject *parent = nullptr);
    explicit ScheduleSheetModel(Services services, QObject *parent = nullptr);

    QString summary() const;
    QString problemText() const;
    QString problemAction() const;
    bool running() const;
    QString syncTitle() const;
    QString planTitle() const;
    bool planEnabled() const;
    bool hasPlan() const { return m_preview.has_value(); }
    ScheduleRowListModel *rows() { return &m_rows; }
    QStringList notes() const { return m_preview ? m_preview->notes : QStringList(); }
    QStringList collisions() const { return m_preview ? m_preview->collisions : QStringList(); }
    QString confirmTitle() const;
    bool sending() const { return m_sending; }
    bool planning() const { return m_planning; }
    bool hasOutcome() const { return m_outcome.has_value(); }
    QString outcomeTitle() const;
    QStringList outcomeLines() const { return m_outcome ? m_outcome->lines : QStringList(); }
    bool sendEnabled() const { return m_auto.enabled; }
    QString queueLimitLabel() const;
    QString reelsPerDayLabel() const;
    QString postsPerDayLabel() const;
    QString settingsError() const { return m_settingsError; }
    // Why the settings shown are not the files': autoschedule.json can't be
    // read or was just set aside, settings.json can't be read (a line each);
    // empty otherwise.
    QString settingsFileLine() const;
    ScheduleNetworkListModel *networks() { return &m_networks; }
    QString agentNote() const { return m_agentNote; }
    const AutoScheduleSettings &settings() const { return m_auto; }

    Q_INVOKABLE void makePlan();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelPlan();
    Q_INVOKABLE void runNow();
    Q_INVOKABLE void setSendEnabled(bool enabled);
    Q_INVOKABLE void step(Stepper stepper, int delta);
    Q_INVOKABLE void setNetworkEnabled(int row, bool enabled);
    // Rebuilds the network switches from settings.json and the saved
    // channels.
    Q_INVOKABLE void loadNetworks();

    // The status sentence; dates in `zone`.
    static QString summary(const std::optional<SchedulerStatus> &status, const QTimeZone &zone);
    // The one problem line, or none.
    static std::optional<Problem> problem(const std::optional<SchedulerStatus> &status);
    // clamp(stored + delta, low, high) without overflow.
    static qint64 stepped(qint64 stored, int delta, qint64 low, qint64 high);
    // "Background helper: <status>", or empty when no note is shown.
    static QString agentNote(bool embedded, const QString &statusText);
    // Every word with its first letter upper case and the rest lower case.
    static QString capitalised(const QString &text);

Q_SIGNALS:
    void statusChanged();
    void runningChanged();
    void planChanged();
    void settingsChanged();
    void agentNoteChanged();

private:
    void save(const AutoScheduleSettings &changed, bool requestPass);
    void runSoon(double seconds);
    std::optional<SchedulerStatus> status() const;

    Services m_services;
    AutoScheduleSettings m_auto;
    std::optional<DraftScheduling::Preview> m_preview;
    std::optional<DraftScheduling::Outcome> m_outcome;
    bool m_planning = false;
    bool m_sending = false;
    QString m_settingsError;
    QString m_settingsFileLine;
    QString m_networksFileLine;
    QString m_agentNote;
    ScheduleRowListModel m_rows;
    ScheduleNetworkListModel m_networks;
};
