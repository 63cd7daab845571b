#pragma once

#include "Updates/UpdateCenter.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The updates step of the wizard and of the settings window: which card the
// update centre's phase shows, its texts, and the step's readiness: not
// ready while a check runs, ready once one has ended, whatever it found.
// Main thread.
class UpdatesStepModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by App.newUpdatesStep()")
    // "checking", "upToDate", "noInfo", "checkFailed", "offer", "waiting",
    // "downloading" or "installing".
    Q_PROPERTY(QString card READ card NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    // The failed install's message, under the offer.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    // Why this copy can't be updated from here, in place of "Update now".
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    UpdatesStepModel(UpdateCenter *center, QString currentVersion, QObject *parent = nullptr);

    static QString card(UpdateCenter::Phase phase);

    QString card() const;
    QString statusText() const;
    QString title() const;
    QString notes() const;
    QString failure() const;
    double fraction() const;
    QString blockedText() const;
    QString subtitle() const;
    bool ready() const { return m_ready; }

    // Came on screen: a manual check, in the wizard and in settings alike.
    Q_INVOKABLE void appear();
    // "Check for updates", "Check again", "Try again".
    Q_INVOKABLE void check();
    Q_INVOKABLE void installNow();
    // "Skip": dismisses the offer; the step may be left at once.
    Q_INVOKABLE void skip();
    Q_INVOKABLE void cancelWaiting();

Q_SIGNALS:
    void changed();

private:
    void phaseChanged();

    QPointer<UpdateCenter> m_center;
    const QString m_version;
    UpdateCenter::Phase m_phase = UpdateCenter::Phase::Idle;
    bool m_ready = false;
};
