#pragma once

#include "UserDefaults.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The first-run wizard's state: which step shows, which are done, whether
// the wizard was finished and whether it was opened again from the main
// window. Kept as one JSON object under "onboarding.v1" in the user
// defaults, written after every change and right after loading, so that
// what is stored is always the normal form. A stored record that doesn't
// read is copied aside and left in place until the user takes a step.
// Preferences that can't be read at all are no new user's: nothing of them
// is known and no answer could be kept, so for this session the wizard
// counts as finished (the main window says why) and nothing is written at
// start. Why a record can't be saved is shown in the wizard; in a folder
// that can't be written it is kept for the session, and the banner of that
// folder says so. Main thread.
class Onboarding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's wizard state")
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QStringList completed READ completedList NOTIFY changed)
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete NOTIFY changed)
    Q_PROPERTY(bool reopened READ reopened WRITE setReopened NOTIFY changed)
    // Why the last change of the record wasn't saved; empty once one is,
    // or when it is kept for the session.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)

public:
    static QString key() { return QStringLiteral("onboarding.v1"); }

    // Reads the stored record (with KESTOVA_RESET_ONBOARDING exactly "1" it
    // is removed first) and saves it back normalised. A record that is not
    // an object with a text "current", a list of texts "completed" and a
    // flag "complete" doesn't read: it is copied to
    // "onboarding.v1.damaged-<stamp>" and nothing is saved; the wizard
    // starts over, finished when the consent step's answer is stored.
    explicit Onboarding(UserDefaults defaults, QObject *parent = nullptr);

    // The stored record's "complete"; false when there is none; for a
    // record or preferences that don't read, the answer loading gives.
    // Writes nothing.
    static bool storedComplete(const UserDefaults &defaults);

    // The wizard's steps in their order: the id they are stored under, the
    // title (rail, eyebrow, settings menu) and the headline markup of their
    // header ("*" around the italic part).
    struct Step
    {
        QString id;
        QString title;
        QString headline;
    };
    static const QList<Step> &steps();
    // The 1-based place of a step in the order; 0 for an id that names none.
    static int position(const QString &step);

    const UserDefaults &defaults() const { return m_defaults; }
    QString current() const { return m_current; }
    QSet<QString> completed() const { return m_completed; }
    // The completed steps' ids in code-point order, as stored.
    QStringList completedList() const;
    bool onboardingComplete() const { return m_complete; }
    bool reopened() const { return m_reopened; }
    // The stored record didn't read at start: how far set-up went is not
    // known for sure.
    bool recordUnreadable() const { return m_recordUnreadable; }
    // The preferences could not be read at start: the session goes on with
    // the defaults.
    bool preferencesUnreadable() const { return m_preferencesUnreadable; }
    QString saveProblem() const { return m_saveProblem; }
    // Never saved.
    void setReopened(bool reopened);

    // Marks the current step done and moves on; on the last step only the
    // mark is made.
    Q_INVOKABLE void advance();
    // The step before; nothing on the first.
    Q_INVOKABLE void back();
    // Makes `step` current; an id that names no step is ignored.
    Q_INVOKABLE void jump(const QString &step);
    // Marks the current step done, ends the wizard and closes it again when
    // it was reopened.
    Q_INVOKABLE void finish();
    // Whether the rail may open `step`: every step once finished or while
    // reopened, else the done steps and the first one not done.
    Q_INVOKABLE bool canJump(const QString &step) const;
    // "current", "done" or "notStarted".
    Q_INVOKABLE QString state(const QString &step) const;

Q_SIGNALS:
    void changed();
    // `finish` turned an unfinished wizard into a finished one.
    void finished();

private:
    // Writes the record; not while a damaged one that is not kept aside
    // stands in its place. Notes why when it isn't saved.
    void save();

    UserDefaults m_defaults;
    QString m_current;
    QSet<QString> m_completed;
    bool m_complete = false;
    bool m_reopened = false;
    bool m_recordUnreadable = false;
    bool m_preferencesUnreadable = false;
    QString m_saveProblem;
    // The record that didn't read, while no copy of it could be kept aside.
    QVariant m_damagedRecord;
};
