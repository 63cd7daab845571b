#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The recording-consent step: the user's word that they tell the people on
// a call, kept under "onboarding.consentAcknowledged" (shared by the wizard
// and the settings window), and the suggested line to copy. Main thread.
class ConsentStepModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by App.newConsentStep()")
    Q_PROPERTY(bool acknowledged READ acknowledged WRITE setAcknowledged NOTIFY changed)
    Q_PROPERTY(QString line READ line CONSTANT)
    // Why the last answer given here wasn't saved; empty once one is.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)

public:
    static QString acknowledgedKey() { return QStringLiteral("onboarding.consentAcknowledged"); }
    // As copied; the page shows it between typographic quotes.
    static QString line()
    {
        return QStringLiteral(
            "I record my side of calls to turn insights into content — nothing you say is published.");
    }

    explicit ConsentStepModel(UserDefaults defaults, QObject *parent = nullptr);

    bool acknowledged() const { return m_defaults.isTrue(acknowledgedKey()); }
    // An answer that can't be saved leaves the stored one (the box goes
    // back) and says why; in a folder that can't be written it is kept for
    // the session, and the folder's banner says so.
    void setAcknowledged(bool acknowledged);
    QString saveProblem() const { return m_saveProblem; }
    // "Copy line": the sentence, without the quotes, to the clipboard.
    Q_INVOKABLE void copyLine() const;

Q_SIGNALS:
    void changed();
    // The user ticked or cleared the box here: another host of the step
    // (the wizard beside the settings window) shows the change.
    void answered();

private:
    UserDefaults m_defaults;
    QString m_saveProblem;
};
