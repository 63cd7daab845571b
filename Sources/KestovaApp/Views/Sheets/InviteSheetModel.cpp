#include "Views/Sheets/InviteSheetModel.h"

#include "Blanks.h"
#include "ReferralPrompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSet>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcInvite, "kestova.referrals.sheet")

} // namespace

InviteSheetModel::InviteSheetModel(QObject *parent) : QObject(parent) {}

void InviteSheetModel::setCenter(ReferralCenter *center)
{
    if (center == m_center)
        return;
    if (m_center)
        disconnect(m_center, nullptr, this, nullptr);
    m_center = center;
    if (m_center)
        connect(m_center, &ReferralCenter::statusChanged, this, &InviteSheetModel::linkChanged);
    Q_EMIT centerChanged();
    Q_EMIT linkChanged();
}

void InviteSheetModel::setEmails(const QString &emails)
{
    if (emails == m_emails)
        return;
    m_emails = emails;
    Q_EMIT formChanged();
    Q_EMIT stateChanged();
}

void InviteSheetModel::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT formChanged();
}

void InviteSheetModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT formChanged();
    Q_EMIT stateChanged();
}

QVariantList InviteSheetModel::results() const
{
    QVariantList rows;
    for (const ReferralCenter::Result &result : m_results)
        rows.append(QVariantMap{{QStringLiteral("email"), result.email},
                                {QStringLiteral("label"), ReferralPrompt::label(result.status)},
                                {QStringLiteral("sent"), result.status == u"sent"}});
    return rows;
}

QString InviteSheetModel::checkLine() const
{
    const ReferralPrompt::Check check = ReferralPrompt::check(m_emails);
    switch (check.kind) {
    case ReferralPrompt::Check::Kind::Empty:
        return QStringLiteral("Separate addresses with commas or new lines. Up to %1 at a time.")
            .arg(ReferralPrompt::maxPerSend);
    case ReferralPrompt::Check::Kind::Ok:
        return QStringLiteral("%1 %2 ready.")
            .arg(check.count)
            .arg(check.count == 1 ? QStringLiteral("address") : QStringLiteral("addresses"));
    case ReferralPrompt::Check::Kind::TooMany:
        return QStringLiteral("%1 addresses. Up to %2 at a time, please.")
            .arg(check.count)
            .arg(ReferralPrompt::maxPerSend);
    case ReferralPrompt::Check::Kind::Invalid:
        return QStringLiteral("Check ") + check.entries.mid(0, 3).join(QStringLiteral(", ")) +
               (check.entries.size() > 3 ? QStringLiteral("…") : QString());
    }
    return {};
}

bool InviteSheetModel::checkLineIsWarning() const
{
    const ReferralPrompt::Check::Kind kind = ReferralPrompt::check(m_emails).kind;
    return kind == ReferralPrompt::Check::Kind::TooMany || kind == ReferralPrompt::Check::Kind::Invalid;
}

bool InviteSheetModel::canSend() const
{
    return ReferralPrompt::check(m_emails).kind == ReferralPrompt::Check::Kind::Ok && !m_busy &&
           !KVSupport::Blanks::trimmed(m_name).isEmpty();
}

QString InviteSheetModel::closeText() const
{
    return m_results.isEmpty() ? QStringLiteral("Cancel") : QStringLiteral("Done");
}

bool InviteSheetModel::hasLink() const
{
    return m_center && m_center->hasStatus();
}

QString InviteSheetModel::link() const
{
    return hasLink() ? m_center->status()->link : QString();
}

QString InviteSheetModel::linkNote() const
{
    if (!hasLink())
        return {};
    return QStringLiteral("Anyone who buys through it gets the same 25% off, and you get the month. "
                          "%1 email invites left this month.")
        .arg(m_center->status()->remainingThisMonth);
}

void InviteSheetModel::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT stateChanged();
}

InviteSheetModel::~InviteSheetModel()
{
    qCInfo(lcInvite) << "invite sheet closed";
}

void InviteSheetModel::shown()
{
    qCInfo(lcInvite) << "invite sheet shown";
    if (!m_center)
        return;
    if (m_center->hasStatus()) {
        fillName();
        return;
    }
    m_center->load([self = QPointer(this)](const std::optional<QString> &error) {
        if (!self)
            return; // the sheet closed meanwhile
        self->m_error = error;
        Q_EMIT self->stateChanged();
        self->fillName();
    });
}

void InviteSheetModel::fillName()
{
    if (m_name.isEmpty() && m_center && m_center->status() && m_center->status()->name)
        setName(*m_center->status()->name);
}

void InviteSheetModel::send()
{
    const ReferralPrompt::Check check = ReferralPrompt::check(m_emails);
    if (check.kind != ReferralPrompt::Check::Kind::Ok || !m_center)
        return;
    m_error.reset();
    setBusy(true);
    const QStringList addresses = check.entries;
    m_center->invite(addresses, ReferralPrompt::cleanNote(m_note), KVSupport::Blanks::trimmed(m_name),
                     [self = QPointer(this), addresses](const ReferralCenter::InviteOutcome &outcome) {
                         if (!self)
                             return; // the sheet closed meanwhile: nothing shows the outcome
                         self->m_busy = false;
                         if (outcome.error) {
                             self->m_error = outcome.error;
                             Q_EMIT self->stateChanged();
                             return;
                         }
                         self->m_results = outcome.results;
                         QSet<QString> sent;
                         for (const ReferralCenter::Result &result : outcome.results) {
                             if (result.status == u"sent")
                                 sent.insert(result.email.toLower());
                         }
                         QStringList left;
                         for (const QString &address : addresses) {
                             if (!sent.contains(address.toLower()))
                                 left.append(address);
                         }
                         self->m_emails = left.join(QStringLiteral(", "));
                         Q_EMIT self->formChanged();
                         Q_EMIT self->stateChanged();
                     });
}

void InviteSheetModel::copyLink()
{
    if (!hasLink())
        return;
    QGuiApplication::clipboard()->setText(link());
    m_copied = true;
    Q_EMIT stateChanged();
}
