#pragma once

#include "UserDefaults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The first-run wizard's state: which step shows, which are done, whether
// the wizard was finished and whether it was opened again from the main
// window. Kept as one JSON object under "onboarding.v1" in the user
// defaults. Main thread.
class Onboarding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's wizard state")
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete NOTIFY changed)
    Q_PROPERTY(bool reopened READ reopened WRITE setReopened NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)

public:
    static QString key() { return QStringLiteral("onboarding.v1"); }

    // Reads the stored record; with KESTOVA_RESET_ONBOARDING exactly "1" it
    // is removed first.
    explicit Onboarding(UserDefaults defaults, QObject *parent = nullptr);

    // The stored record's "complete"; false when there is none or it is not
    // an object with a text "current", a list "completed" and a flag
    // "complete".
    static bool storedComplete(const UserDefaults &defaults);

    const UserDefaults &defaults() const { return m_defaults; }
    bool onboardingComplete() const { return m_complete; }
    bool reopened() const { return m_reopened; }
    void setReopened(bool reopened);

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

    QString current() const { return m_current; }
    // Shows the wizard again at `step` (one of `steps`): the current step is
    // saved first, then the wizard counts as reopened.
    void reopenAt(const QString &step);

    // Finishes the wizard: the record says complete, the wizard closes.
    Q_INVOKABLE void complete();

Q_SIGNALS:
    void changed();

private:
    void save();

    UserDefaults m_defaults;
    QString m_current;
    QStringList m_completed;
    bool m_complete = false;
    bool m_reopened = false;
};
