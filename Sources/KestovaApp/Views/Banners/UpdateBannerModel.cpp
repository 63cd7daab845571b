#include "Views/Banners/UpdateBannerModel.h"

#include <algorithm>
#include <cmath>

using Phase = UpdateCenter::Phase;

UpdateBannerModel::UpdateBannerModel(UpdateCenter *center, QObject *parent) : QObject(parent), m_center(center)
{
    connect(center, &UpdateCenter::phaseChanged, this, &UpdateBannerModel::changed);
    connect(center, &UpdateCenter::dismissedVersionChanged, this, &UpdateBannerModel::changed);
}

Phase UpdateBannerModel::phase() const
{
    return m_center ? m_center->phase() : Phase::Idle;
}

// Available or failed: the two phases with an offer to act on.
bool UpdateBannerModel::offers() const
{
    return phase() == Phase::Available || phase() == Phase::Failed;
}

bool UpdateBannerModel::shown() const
{
    if (!m_center || !m_center->release())
        return false;
    return !(phase() == Phase::Available && m_center->dismissedVersion() == m_center->release()->version);
}

QString UpdateBannerModel::headline() const
{
    if (!m_center || !m_center->release())
        return {};
    return QStringLiteral("Version ") + m_center->release()->version + QStringLiteral(" is available");
}

QString UpdateBannerModel::notes() const
{
    return m_center ? m_center->notes() : QString();
}

UpdateBannerModel::Status UpdateBannerModel::status() const
{
    switch (phase()) {
    case Phase::WaitingForJob:
        return Status::Waiting;
    case Phase::Downloading:
        return Status::Downloading;
    case Phase::Preparing:
        return Status::Preparing;
    case Phase::Relaunching:
        return Status::Relaunching;
    case Phase::Failed:
        return Status::Failed;
    default:
        return Status::None;
    }
}

QString UpdateBannerModel::statusText() const
{
    switch (status()) {
    case Status::None:
        return {};
    case Status::Waiting:
        return QStringLiteral("Will update after the current job (or recording) finishes.");
    case Status::Downloading:
        return QStringLiteral("Downloading… %1%").arg(percent(fraction()));
    case Status::Preparing:
        return QStringLiteral("Verifying and preparing the update…");
    case Status::Relaunching:
        return QStringLiteral("Installing and relaunching…");
    case Status::Failed:
        return m_center->message();
    }
    return {};
}

double UpdateBannerModel::fraction() const
{
    return m_center ? m_center->fraction() : 0;
}

int UpdateBannerModel::percent(double fraction)
{
    return static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
}

bool UpdateBannerModel::showsLater() const
{
    return offers();
}

QString UpdateBannerModel::primaryText() const
{
    if (!blockedText().isEmpty())
        return {};
    if (phase() == Phase::Available)
        return QStringLiteral("Update now");
    if (phase() == Phase::Failed)
        return QStringLiteral("Try again");
    return {};
}

bool UpdateBannerModel::showsCancel() const
{
    return phase() == Phase::WaitingForJob;
}

QString UpdateBannerModel::blockedText() const
{
    return offers() ? m_center->blockedText() : QString();
}

void UpdateBannerModel::later()
{
    if (m_center)
        m_center->later();
}

void UpdateBannerModel::primary()
{
    if (m_center)
        m_center->installNow();
}

void UpdateBannerModel::cancel()
{
    if (m_center)
        m_center->cancelWaiting();
}
