#pragma once

#include "Account/AccountService.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// Inviting friends: after a success the centre may offer the invite banner
// (at most once a session, at most monthly, never in the first three days
// after the first sign-in); it loads the user's referral status from the
// account service, records prompts and sends invitations. The banner shows
// while `showBanner`, the invite sheet while `showInvite`. Main thread; the
// requests run on a worker.
class ReferralCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program's one referral centre is App.referrals")
    Q_PROPERTY(bool showBanner READ showBanner WRITE setShowBanner NOTIFY showBannerChanged)
    Q_PROPERTY(bool showInvite READ showInvite WRITE setShowInvite NOTIFY showInviteChanged)
    Q_PROPERTY(bool configured READ configured CONSTANT)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(QString link READ link NOTIFY statusChanged)
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY statusChanged)

public:
    static inline const QString firstSignInKey = QStringLiteral("referral.firstSignInAt");
    static inline const QString promptedKey = QStringLiteral("referral.lastPromptedAt");
    static inline const QString unavailable =
        QStringLiteral("Invites aren't available in this copy of Kestova Content System.");
    static inline const QString unreachable =
        QStringLiteral("Couldn't reach Kestova. Check your connection and try again.");

    struct Status
    {
        QString link;
        std::optional<QString> name{};
        qint64 remainingThisMonth = 0;
        qint64 joined = 0;
        qint64 monthsEarned = 0;
        std::optional<QDateTime> promptedAt{};

        bool operator==(const Status &) const = default;
    };

    struct Result
    {
        QString email;
        QString status;

        bool operator==(const Result &) const = default;
    };

    struct InviteOutcome
    {
        QList<Result> results;
        std::optional<QString> error;
    };

    using OnboardedTest = std::function<bool()>;

    explicit ReferralCenter(AccountService service, QObject *parent = nullptr);

    // A success the user just had: may bring the banner (returns at once).
    void successMoment();

    bool showBanner() const { return m_showBanner; }
    void setShowBanner(bool show);
    bool showInvite() const { return m_showInvite; }
    void setShowInvite(bool show);

    bool configured() const { return m_service.configured(); }
    const std::optional<Status> &status() const { return m_status; }
    bool hasStatus() const { return m_status.has_value(); }
    QString link() const { return m_status ? m_status->link : QString(); }
    // "3 joined so far · 2 months added" once a friend joined; else empty.
    QString countsLine() const;

    // Whether the user is through the first-run wizard.
    bool isOnboarded() const { return m_isOnboarded ? m_isOnboarded() : false; }
    void setIsOnboarded(OnboardedTest test) { m_isOnboarded = std::move(test); }

    // Loads the status; `done` gets the failure's sentence, nothing on success.
    void load(std::function<void(const std::optional<QString> &)> done);
    // Loads the status only while none is known; the outcome is not reported.
    Q_INVOKABLE void loadIfNeeded();
    void invite(const QStringList &emails, const QString &note, const QString &name,
                std::function<void(const InviteOutcome &)> done);
    // "Not now": hides the banner; it counts as a prompt.
    Q_INVOKABLE void dismissBanner();
    // The banner's "Invite friends": the banner goes, the sheet comes.
    Q_INVOKABLE void openInvite();

    // Stores the first sign-in time unless one (of any type) is stored.
    static void noteSignIn(UserDefaults &defaults, const QDateTime &now);

    // Pure readers of the service's replies, for `load` and `invite`.
    static std::optional<Status> decodeStatus(const QJsonObject &reply);
    static InviteOutcome decodeInvite(int status, const std::optional<QJsonObject> &reply);

Q_SIGNALS:
    void showBannerChanged();
    void showInviteChanged();
    void statusChanged();
    // A success-moment check ended (whether or not the banner came).
    void checked();

private:
    void markPrompted(std::function<void()> done);
    void decide();
    std::optional<QDateTime> storedDate(const QString &key) const;

    AccountService m_service;
    UserDefaults m_defaults;
    bool m_showBanner = false;
    bool m_showInvite = false;
    std::optional<Status> m_status;
    OnboardedTest m_isOnboarded;
    bool m_shownThisSession = false;
    bool m_checking = false;
};
