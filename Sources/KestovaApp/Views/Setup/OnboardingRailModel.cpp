#include "Views/Setup/OnboardingRailModel.h"

#include "Views/Setup/Onboarding.h"

OnboardingRailModel::OnboardingRailModel(QObject *parent) : QAbstractListModel(parent) {}

void OnboardingRailModel::setOnboarding(Onboarding *onboarding)
{
    if (onboarding == m_onboarding)
        return;
    beginResetModel();
    disconnect(m_follow);
    m_onboarding = onboarding;
    if (onboarding) {
        m_follow = connect(onboarding, &Onboarding::changed, this, [this] {
            if (rowCount() > 0)
                Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        });
    }
    endResetModel();
    Q_EMIT onboardingChanged();
}

int OnboardingRailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_onboarding ? 0 : int(Onboarding::steps().size());
}

QVariant OnboardingRailModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_onboarding)
        return {};
    const Onboarding::Step &step = Onboarding::steps().at(index.row());
    switch (role) {
    case StepRole:
        return step.id;
    case PositionRole:
        return index.row() + 1;
    case Qt::DisplayRole:
    case TitleRole:
        return step.title;
    case StateRole:
        return m_onboarding->state(step.id);
    case EnabledRole:
        return m_onboarding->canJump(step.id);
    case AccessibleNameRole: {
        const QString state = m_onboarding->state(step.id);
        const QString word = state == QLatin1String("current") ? QStringLiteral("current step")
                             : state == QLatin1String("done")  ? QStringLiteral("done")
                                                               : QStringLiteral("not started");
        return step.title + QStringLiteral(", ") + word;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> OnboardingRailModel::roleNames() const
{
    return {{StepRole, "step"},       {PositionRole, "position"}, {TitleRole, "title"},
            {StateRole, "stepState"}, {EnabledRole, "openable"},  {AccessibleNameRole, "accessibleName"}};
}

void OnboardingRailModel::open(int row)
{
    if (!m_onboarding || row < 0 || row >= rowCount())
        return;
    const QString step = Onboarding::steps().at(row).id;
    if (m_onboarding->canJump(step))
        m_onboarding->jump(step);
}
