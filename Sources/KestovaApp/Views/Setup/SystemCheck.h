#pragma once

#include <QtQml/qqmlregistration.h>

#include "UserDefaults.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>

class WorkspaceSetupRunner;

// The system check of the wizard and of the settings window: the workspace
// set-up run in front of the user, as three items (Python, the video tools,
// the speech model), the set-up's lines as a log, and the failure text. A
// check that passed for this version is restored instead of run again.
// Main thread; the set-up itself goes through the application's one
// set-up runner, so a check started while another set-up runs joins it and
// shows its whole log.
class SystemCheck : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by App.newSystemCheck")
    Q_PROPERTY(QStringList log READ log NOTIFY changed)
    // What the step's header says under its title: what it does, or once
    // everything is ready, that it is done.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    // The plain sentence shown before the error, beside "Retry": what the
    // network kept from happening, or that the set-up stopped.
    Q_PROPERTY(QString errorLead READ errorLead NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool showRunAgain READ showRunAgain NOTIFY changed)

public:
    enum class Item { python, video, speech };
    enum class State { pending, running, done, failed };
    enum Role { NameRole = Qt::UserRole + 1, StateRole, StatusRole };

    static QString passedVersionKey() { return QStringLiteral("systemCheck.passedVersion"); }
    static QString restoredLine();
    static QString offlineLine();
    static QString stoppedLine();
    static QString installingSubtitle();
    static QString installedSubtitle();
    // Over the failure card: nothing is being installed any more.
    static QString failedSubtitle();
    // Whether a set-up failure's text tells of a name that did not resolve
    // or a connection that could not be made (pip's, uv's and the model
    // download's own words for it).
    static bool isNetworkFailure(const QString &failure);

    SystemCheck(WorkspaceSetupRunner &runner, UserDefaults defaults, QString currentVersion, QObject *parent = nullptr);

    // QAbstractListModel: one row per item, in the order above.
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString name(Item item);         // "Python", "Video tools", "Speech model"
    static QString statusWord(State state); // "WAITING", "INSTALLING", "READY", "FAILED"

    State state(Item item) const { return m_states.value(item, State::pending); }
    QStringList log() const { return m_log; }
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString errorLead() const;
    QString subtitle() const;
    bool running() const { return m_running; }
    // What the host's Continue waits for: every item ready.
    bool ready() const { return m_ready; }
    bool showRunAgain() const { return allDone() && !m_running; }

    // A check that passed for this version is stored under
    // "systemCheck.passedVersion".
    bool passedThisVersion() const;

    // The view came on screen: restore a passed check, else run one.
    Q_INVOKABLE void appear();
    // All items ready with the restore line, when a check passed for this
    // version and none runs; else false and nothing changes.
    Q_INVOKABLE bool restore();
    // Starts a check (nothing while one runs); returns at once.
    Q_INVOKABLE void run();

Q_SIGNALS:
    void changed();

private:
    void progress(const QString &line);
    void finish(const std::optional<QString> &failure);
    void setState(Item item, State state);
    bool allDone() const;

    WorkspaceSetupRunner &m_runner;
    UserDefaults m_defaults;
    const QString m_currentVersion;

    QHash<Item, State> m_states;
    QStringList m_log;
    std::optional<QString> m_error;
    bool m_running = false;
    bool m_ready = false;
};
