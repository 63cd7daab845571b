#pragma once

#include <QObject>

#include <functional>

// The invitation to share Kestova, offered after a success: the banner and
// the invite sheet are shown while their flags are set. Its own rules (and
// the prompt) come with referrals; until then nothing sets `showBanner`.
// Main thread.
class ReferralCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showBanner READ showBanner WRITE setShowBanner NOTIFY showBannerChanged)
    Q_PROPERTY(bool showInvite READ showInvite WRITE setShowInvite NOTIFY showInviteChanged)

public:
    using OnboardedTest = std::function<bool()>;

    explicit ReferralCenter(QObject *parent = nullptr);

    // The moment after a success at which the invitation may be shown.
    static void successMoment();

    bool showBanner() const { return m_showBanner; }
    void setShowBanner(bool show);
    bool showInvite() const { return m_showInvite; }
    void setShowInvite(bool show);

    // Whether the user is through the first-run wizard; consulted before the
    // banner is offered. Replaced by the main window each time it shows.
    bool isOnboarded() const { return m_isOnboarded ? m_isOnboarded() : false; }
    void setIsOnboarded(OnboardedTest test) { m_isOnboarded = std::move(test); }

Q_SIGNALS:
    void showBannerChanged();
    void showInviteChanged();

private:
    bool m_showBanner = false;
    bool m_showInvite = false;
    OnboardedTest m_isOnboarded;
};
