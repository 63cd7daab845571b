#include "State/ReferralCenter.h"

ReferralCenter::ReferralCenter(QObject *parent) : QObject(parent) {}

void ReferralCenter::successMoment() {}

void ReferralCenter::setShowBanner(bool show)
{
    if (show == m_showBanner)
        return;
    m_showBanner = show;
    Q_EMIT showBannerChanged();
}

void ReferralCenter::setShowInvite(bool show)
{
    if (show == m_showInvite)
        return;
    m_showInvite = show;
    Q_EMIT showInviteChanged();
}
