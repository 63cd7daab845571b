#pragma once

#include "Ledger/SchedulerStatus.h"

#include "Lifecycle.h"
#include "ReelLedger.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// The application's one observable copy of the reel ledger and of the last
// scheduler report, and the review actions on rendered reels. Lives on the
// main thread; owned by the composition root and reached as shared(). Both
// files are read again every few seconds, so what the headless pass or any
// other writer changed shows without notice. Observers hear only of a real
// change.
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

    // Reads both files of `stateRoot` at once and starts the reload timer.
    // The first store made becomes shared() until it is destroyed.
    explicit ReviewStore(const QString &stateRoot, const QString &workspace, Clock clock = {},
                         QObject *parent = nullptr);
    ~ReviewStore() override;

    static ReviewStore *shared();

    // Hooks of the composition root; unset, nothing is asked.
    // `runSoon(delay)`: a scheduler pass `delay` seconds later, replacing a
    // pending request. `successMoment()`: the user reached a success moment.
    void setRunSoon(std::function<void(double)> runSoon) { m_runSoon = std::move(runSoon); }
    void setSuccessMoment(std::function<void()> successMoment) { m_successMoment = std::move(successMoment); }

    const ReelLedger &ledger() const { return m_ledger; }
    const std::optional<SchedulerStatus> &status() const { return m_status; }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(const std::optional<QString> &message);
    // The message for views: empty text is none.
    QString messageText() const { return m_message.value_or(QString()); }
    void setMessageText(const QString &text);

    void reload();

    // The state folder that holds reels.json, and the store's clock.
    const QString &stateRoot() const { return m_root; }
    QDateTime now() const;

    // A reel is addressed by its video, output/<stem>/<name>.mp4.
    static QString key(const QString &videoPath);
    Lifecycle lifecycle(const QString &videoPath) const;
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

private:
    QStringList targetChannels() const;
    void askForPass();

    QString m_root;
    QString m_workspace;
    Clock m_clock;
    std::function<void(double)> m_runSoon;
    std::function<void()> m_successMoment;
    ReelLedger m_ledger;
    std::optional<SchedulerStatus> m_status;
    std::optional<QString> m_message;
    QTimer m_timer;
};
