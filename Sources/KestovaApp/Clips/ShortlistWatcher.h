#pragma once

#include "Clips/Shortlist.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// The shortlist of the recording a detail view shows, refreshed while the
// view is up: the file is read again only when its modification date
// changed, and each value is published only when it differs. Main thread.
class ShortlistWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds refreshInterval{2000};

    // Called with the stem and workspace when new reel files appear, so that
    // reels that replace earlier ones take over their review state.
    using ReplacementsHook = std::function<void(const QString &stem, const QString &workspace)>;

    // Loads at once (`reload(true)`).
    ShortlistWatcher(QString stem, QString workspace, ReplacementsHook applyReplacements = {},
                     QObject *parent = nullptr, std::chrono::milliseconds interval = refreshInterval);

    const std::optional<Shortlist> &shortlist() const { return m_shortlist; }
    const QSet<QString> &rendered() const { return m_rendered; }
    QString stem() const { return m_stem; }

    // Starts the periodic refresh once and refreshes now.
    void start();
    // Ends the periodic refresh; `start` begins it again.
    void stop();
    void reload(bool force);

Q_SIGNALS:
    void shortlistChanged();
    void renderedChanged();

private:
    const QString m_stem;
    const QString m_workspace;
    const ReplacementsHook m_applyReplacements;
    const std::chrono::milliseconds m_interval;
    std::optional<Shortlist> m_shortlist;
    QSet<QString> m_rendered;
    QPointer<QTimer> m_timer;
    std::optional<QDateTime> m_fileStamp;
};
