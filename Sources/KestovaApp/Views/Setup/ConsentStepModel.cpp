#include "Views/Setup/ConsentStepModel.h"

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
    m_defaults.setValue(acknowledgedKey(), acknowledged);
    Q_EMIT changed();
    Q_EMIT answered();
}

void ConsentStepModel::copyLine() const
{
    QGuiApplication::clipboard()->setText(line());
}
