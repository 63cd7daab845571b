#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Onboarding;

// The wizard's rail: one row per step in the fixed order, with its
// position, title, state ("stepState": "current", "done", "notStarted"),
// whether it may be opened ("openable"), and what a screen reader says
// ("Recorder, current step").
// Follows the wizard's state. Main thread.
class OnboardingRailModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Onboarding *onboarding READ onboarding WRITE setOnboarding NOTIFY onboardingChanged)

public:
    enum Role { StepRole = Qt::UserRole + 1, PositionRole, TitleRole, StateRole, EnabledRole, AccessibleNameRole };

    explicit OnboardingRailModel(QObject *parent = nullptr);

    Onboarding *onboarding() const { return m_onboarding; }
    void setOnboarding(Onboarding *onboarding);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A click on a row: opens its step when the rail allows it.
    Q_INVOKABLE void open(int row);

Q_SIGNALS:
    void onboardingChanged();

private:
    QPointer<Onboarding> m_onboarding;
    QMetaObject::Connection m_follow;
};
