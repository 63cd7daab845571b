#include "Views/Setup/ConsentStepModel.h"

#include "Views/Shared/SaveProblem.h"

#include <QClipboard>
#include <QGuiApplication>

ConsentStepModel::ConsentStepModel(UserDefaults defaults, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults))
{
}

void ConsentStepModel::setAcknowledged(bool acknowledged)
{
    if (acknowledged == this->acknowledged())
        return;
    const std::optional<UserDefaults::Failure> failure = m_defaults.setValue(acknowledgedKey(), acknowledged);
    m_saveProblem = SaveProblem::of(failure);
    Q_EMIT changed();
    Q_EMIT answered();
}

void ConsentStepModel::copyLine() const
{
    QGuiApplication::clipboard()->setText(line());
}
