#pragma once

#include "Ledger/SchedulerStatus.h"
#include "PublishChannel.h"

#include "Lifecycle.h"
#include "ReelLedger.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

// The application's one observable copy of the reel ledger and of the last
// scheduler report, and the review actions on rendered reels. Lives on the
// main thread; owned by the composition root and reached as shared(). Both
// files are read again every few seconds, so what the headless pass or any
// other writer changed shows without notice. Observers hear only of a real
// change.
//
// The files are read and written on a worker of the store's own, one job
// at a time in the order asked, so an action and the reload after it never
// overtake each other; each job's result comes back to the main thread. A
// reload also reads the saved channels and settings.json (the channels a
// reel's state is judged against) and notes which of the scheduler's files
// exist but can't be read.
class ReviewStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString message READ messageText WRITE setMessageText NOTIFY messageChanged)

public:
    static constexpr int reloadMilliseconds = 5000;
    // The delay of the scheduler pass an approval, a retry or a carried-over
    // approval asks for.
    static constexpr double passDelaySeconds = 5.0;

    static inline const QString rejectScheduledMessage = QStringLiteral(
        "This reel is already scheduled in Buffer. Delete the post there first — the next scheduler run moves it back "
        "to Approved, then you can reject it.");
    static inline const QString undoScheduledMessage =
        QStringLiteral("Already scheduled in Buffer — delete the post there first.");

    using Clock = std::function<QDateTime()>;

    // Other files of the workspace that don't read (the custom looks), found
    // with each reload off the main thread and listed after the scheduler's.
    using UnreadableFinder = std::function<QStringList(const QString &workspace)>;

    // Starts reading the files of `stateRoot` (and what `otherUnreadable`
    // finds) and the reload timer. The first store made becomes shared()
    // until it is destroyed.
    explicit ReviewStore(const QString &stateRoot, const QString &workspace, Clock clock = {},
                         QObject *parent = nullptr, UnreadableFinder otherUnreadable = {});
    ~ReviewStore() override;

    static ReviewStore *shared();

    // Hooks of the composition root; unset, nothing is asked.
    // `runSoon(delay)`: a scheduler pass `delay` seconds later, replacing a
    // pending request. `successMoment()`: the user reached a success moment.
    void setRunSoon(std::function<void(double)> runSoon) { m_runSoon = std::move(runSoon); }
    void setSuccessMoment(std::function<void()> successMoment) { m_successMoment = std::move(successMoment); }

    const ReelLedger &ledger() const { return m_ledger; }
    // Whether `ledger()` is what reels.json holds: false before the first
    // read and while the file exists but can't be read, when `ledger()` is
    // empty and nothing may be decided on it.
    bool ledgerRead() const { return m_ledgerState == LedgerState::read; }
    // Why the ledger is not known: the sentence for an unreadable
    // reels.json; empty once it was read, and before the first read.
    QString ledgerProblem() const;
    // The saved Buffer channels as of the last reload.
    const QList<PublishChannel> &channels() const { return m_channels; }
    // The paths of the scheduler's files the last reload found present but
    // unreadable, in this order: reels.json, settings.json, channels.json,
    // autoschedule.json; then those the store's `otherUnreadable` finds.
    const QStringList &unreadableFiles() const { return m_unreadable; }
    const std::optional<SchedulerStatus> &status() const { return m_status; }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(const std::optional<QString> &message);
    // The message for views: empty text is none.
    QString messageText() const { return m_message.value_or(QString()); }
    void setMessageText(const QString &text);

    // Asks for a read of the files; the result arrives later.
    void reload();
    // Whether asked reads or actions have not come back yet.
    bool working() const { return m_jobs > 0; }

    // The state folder that holds reels.json, and the store's clock.
    const QString &stateRoot() const { return m_root; }
    QDateTime now() const;

    // A reel is addressed by its video, output/<stem>/<name>.mp4.
    static QString key(const QString &videoPath);
    Lifecycle lifecycle(const QString &videoPath) const;
    // Each action runs on the worker and is followed by a reload; its
    // message, its request for a pass and its success moment come after.
    void approve(const QString &videoPath);
    void reject(const QString &videoPath);
    void undo(const QString &videoPath);
    void retry(const QString &videoPath);

    // Carries approvals over from replaced reels to their replacements, in
    // ascending order of the new clip id.
    void applyReplacements(const QString &stem, const QString &workspace);
    // Ends the re-renders of the recording whose new video has appeared (and
    // the others unfinished), then every re-render older than three hours.
    void finishRerenders(const QString &stem, const QString &workspace);

Q_SIGNALS:
    void ledgerChanged();
    void statusChanged();
    void messageChanged();
    void unreadableChanged();

private:
    struct Snapshot;
    static Snapshot read(const QString &root, const QString &workspace, const UnreadableFinder &otherUnreadable);
    void apply(const Snapshot &snapshot);
    // Runs `work` on the worker, then a read; on the main thread the read is
    // applied and `done` gets the work's result, while the store lives.
    template <typename Work, typename Done> void enqueue(Work work, Done done);
    void askForPass();
    // The file work of applyReplacements (whether a written change asks for
    // a pass) and of finishRerenders, on the worker.
    static bool carryOver(const QString &root, const QString &stem, const QString &workspace, const QDateTime &at);
    static void endRerenders(const QString &root, const QString &stem, const QString &workspace, const QDateTime &at);

    QString m_root;
    QString m_workspace;
    Clock m_clock;
    std::function<void(double)> m_runSoon;
    const UnreadableFinder m_otherUnreadable;
    std::function<void()> m_successMoment;
    ReelLedger m_ledger;
    enum class LedgerState { notYetRead, read, unreadable };
    LedgerState m_ledgerState = LedgerState::notYetRead;
    std::optional<SchedulerStatus> m_status;
    QList<PublishChannel> m_channels;
    QStringList m_targets;
    QStringList m_unreadable;
    std::optional<QString> m_message;
    int m_jobs = 0;
    bool m_reading = false;   // a reload's read is on its way
    bool m_readAgain = false; // and another was asked for meanwhile
    QTimer m_timer;
    QThreadPool m_worker; // last, so gone first: a running job ends before the rest goes
};
