#include "Account/ReferralCenter.h"

#include "ReferralPrompt.h"
#include "SettingsSync.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcReferrals, "kestova.referrals")

const QStringList referralsPath{QStringLiteral("v1"), QStringLiteral("referrals")};

// A whole JSON number that fits 64 bits; anything else counts as missing.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(number);
}

} // namespace

ReferralCenter::ReferralCenter(AccountService service, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_defaults(m_service.defaults())
{
}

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

QString ReferralCenter::countsLine() const
{
    if (!m_status || m_status->joined < 1)
        return {};
    return QStringLiteral("%1 joined so far · %2 month%3 added")
        .arg(m_status->joined)
        .arg(m_status->monthsEarned)
        .arg(m_status->monthsEarned == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QDateTime> ReferralCenter::storedDate(const QString &key) const
{
    return SettingsSync::parseDate(m_defaults.stringValue(key));
}

void ReferralCenter::noteSignIn(UserDefaults &defaults, const QDateTime &now)
{
    if (!defaults.value(firstSignInKey).isUndefined())
        return;
    defaults.setValue(firstSignInKey, SettingsSync::formatDate(now));
}

void ReferralCenter::successMoment()
{
    if (!m_service.configured() || m_checking || m_shownThisSession || m_showBanner)
        return;
    m_checking = true;
    if (m_status) {
        QMetaObject::invokeMethod(this, &ReferralCenter::decide, Qt::QueuedConnection);
        return;
    }
    load([this](const std::optional<QString> &) { decide(); });
}

void ReferralCenter::decide()
{
    const ReferralPrompt::Input input{
        .onboardingComplete = isOnboarded(),
        .firstSignInAt = storedDate(firstSignInKey),
        .lastPromptedLocal = storedDate(promptedKey),
        .lastPromptedServer = m_status ? m_status->promptedAt : std::nullopt,
        .shownThisSession = m_shownThisSession,
        .now = m_service.now(),
    };
    if (!ReferralPrompt::shouldShow(input)) {
        m_checking = false;
        Q_EMIT checked();
        return;
    }
    m_shownThisSession = true;
    qCInfo(lcReferrals) << "invite banner shown";
    setShowBanner(true);
    markPrompted([this] {
        m_checking = false;
        Q_EMIT checked();
    });
}

void ReferralCenter::markPrompted(std::function<void()> done)
{
    // Kept here first, so the prompt counts when the service can't be reached.
    m_defaults.setValue(promptedKey, SettingsSync::formatDate(m_service.now()));
    m_service.sendLater(this, "POST", referralsPath + QStringList{QStringLiteral("prompted")}, QJsonObject{},
                        [this, done = std::move(done)](const AccountService::Reply &reply) {
                            const std::optional<QDateTime> at =
                                reply.status == 200 && reply.object && reply.object->value(u"promptedAt").isString()
                                    ? SettingsSync::parseDate(reply.object->value(u"promptedAt").toString())
                                    : std::nullopt;
                            if (at && m_status) {
                                m_status->promptedAt = at;
                                Q_EMIT statusChanged();
                            }
                            if (done)
                                done();
                        });
}

void ReferralCenter::dismissBanner()
{
    setShowBanner(false);
    markPrompted({});
}

void ReferralCenter::openInvite()
{
    setShowBanner(false);
    setShowInvite(true);
}

std::optional<ReferralCenter::Status> ReferralCenter::decodeStatus(const QJsonObject &reply)
{
    if (!reply.value(u"link").isString())
        return std::nullopt;
    Status status{.link = reply.value(u"link").toString()};
    if (reply.value(u"name").isString())
        status.name = reply.value(u"name").toString();
    status.remainingThisMonth = wholeNumber(reply.value(u"remainingThisMonth")).value_or(0);
    status.joined = wholeNumber(reply.value(u"joined")).value_or(0);
    status.monthsEarned = wholeNumber(reply.value(u"monthsEarned")).value_or(0);
    if (reply.value(u"promptedAt").isString())
        status.promptedAt = SettingsSync::parseDate(reply.value(u"promptedAt").toString());
    return status;
}

void ReferralCenter::load(std::function<void(const std::optional<QString> &)> done)
{
    if (!m_service.configured()) {
        QMetaObject::invokeMethod(
            this, [done] { done(unavailable); }, Qt::QueuedConnection);
        return;
    }
    m_service.sendLater(this, "GET", referralsPath, std::nullopt,
                        [this, done = std::move(done)](const AccountService::Reply &reply) {
                            if (reply.status == 0) {
                                done(unreachable);
                                return;
                            }
                            const std::optional<Status> status =
                                reply.status == 200 && reply.object ? decodeStatus(*reply.object) : std::nullopt;
                            if (!status) {
                                qCInfo(lcReferrals) << "status load failed" << reply.status;
                                done(QStringLiteral("Couldn't load your invite link (%1).").arg(reply.status));
                                return;
                            }
                            m_status = status;
                            Q_EMIT statusChanged();
                            done(std::nullopt);
                        });
}

void ReferralCenter::loadIfNeeded()
{
    if (!m_status)
        load([](const std::optional<QString> &) {});
}

ReferralCenter::InviteOutcome ReferralCenter::decodeInvite(int status, const std::optional<QJsonObject> &reply)
{
    if (status == 200 && reply && reply->value(u"results").isArray()) {
        const QJsonArray list = reply->value(u"results").toArray();
        if (std::all_of(list.begin(), list.end(), [](const QJsonValue &element) { return element.isObject(); })) {
            InviteOutcome outcome;
            for (const QJsonValue &element : list) {
                const QJsonObject result = element.toObject();
                if (!result.value(u"email").isString())
                    continue;
                outcome.results.append(
                    Result{.email = result.value(u"email").toString(), .status = result.value(u"status").toString()});
            }
            return outcome;
        }
    }
    if (reply && reply->value(u"error").isString()) {
        const QString code = reply->value(u"error").toString();
        const QString name = QStringLiteral("Enter your name with letters only, the way your friends know you.");
        if (code == u"note_has_link")
            return {.results = {}, .error = QStringLiteral("Please leave links out of the note.")};
        if (code == u"note_too_long")
            return {.results = {}, .error = QStringLiteral("The note can be up to 200 characters.")};
        if (code == u"invalid_name" || code == u"name_required")
            return {.results = {}, .error = name};
        if (code == u"too_many_emails")
            return {.results = {},
                    .error = QStringLiteral("Up to %1 addresses at a time.").arg(ReferralPrompt::maxPerSend)};
    }
    if (status == 0)
        return {.results = {}, .error = unreachable};
    return {.results = {}, .error = QStringLiteral("Couldn't send the invites (%1).").arg(status)};
}

void ReferralCenter::invite(const QStringList &emails, const QString &note, const QString &name,
                            std::function<void(const InviteOutcome &)> done)
{
    if (!m_service.configured()) {
        QMetaObject::invokeMethod(
            this, [done] { done({.results = {}, .error = unavailable}); }, Qt::QueuedConnection);
        return;
    }
    QJsonObject body{{QStringLiteral("emails"), QJsonArray::fromStringList(emails)}, {QStringLiteral("name"), name}};
    if (!note.isEmpty())
        body.insert(QStringLiteral("note"), note);
    m_service.sendLater(this, "POST", referralsPath + QStringList{QStringLiteral("invite")}, body,
                        [this, done = std::move(done)](const AccountService::Reply &reply) {
                            const InviteOutcome outcome = decodeInvite(reply.status, reply.object);
                            if (outcome.error)
                                qCInfo(lcReferrals) << "invites not sent" << reply.status;
                            else
                                qCInfo(lcReferrals) << "invites sent," << outcome.results.size() << "results";
                            if (!outcome.error && m_status) {
                                if (const std::optional<qint64> remaining =
                                        wholeNumber(reply.object->value(u"remainingThisMonth"))) {
                                    m_status->remainingThisMonth = *remaining;
                                    Q_EMIT statusChanged();
                                }
                            }
                            done(outcome);
                        });
}
