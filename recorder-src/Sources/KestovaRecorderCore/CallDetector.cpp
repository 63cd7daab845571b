#include "CallDetector.h"

#include "CallCatalog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

double secondsBetween(const QDateTime &earlier, const QDateTime &later)
{
    return static_cast<double>(earlier.msecsTo(later)) / 1000.0;
}

void sortByRank(QList<CallDetector::Candidate> &candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &left, const auto &right) { return left.rank < right.rank; });
}

} // namespace

CallDetectorEvent CallDetectorEvent::start(const CallSource &source, const QString &label)
{
    return {.kind = Kind::start, .source = source, .label = label};
}

CallDetectorEvent CallDetectorEvent::ask(const CallSource &source, const QString &label)
{
    return {.kind = Kind::ask, .source = source, .label = label};
}

CallDetectorEvent CallDetectorEvent::stop(const QString &label)
{
    return {.kind = Kind::stop, .source = std::nullopt, .label = label};
}

CallDetector::Phase CallDetector::Phase::idle()
{
    return {};
}

CallDetector::Phase CallDetector::Phase::asking(const CallSource &source, const QString &label)
{
    return {.kind = Kind::asking, .source = source, .label = label, .manual = false};
}

CallDetector::Phase CallDetector::Phase::recording(const CallSource &source, const QString &label, bool manual)
{
    return {.kind = Kind::recording, .source = source, .label = label, .manual = manual};
}

CallDetector::Phase CallDetector::Phase::suppressed()
{
    return {.kind = Kind::suppressed, .source = std::nullopt, .label = QString(), .manual = false};
}

CallDetector::CallDetector(CallDetectorConfig config) : m_config(std::move(config)) {}

std::optional<QString> CallDetector::activeLabel() const
{
    if (m_phase.kind != Phase::Kind::recording)
        return std::nullopt;
    return m_phase.label;
}

std::optional<CallSource> CallDetector::activeSource() const
{
    if (m_phase.kind != Phase::Kind::recording)
        return std::nullopt;
    return m_phase.source;
}

std::optional<CallDetector::Candidate> CallDetector::classify(const MicUser &user) const
{
    if (CallCatalog::isIgnored(user.bundleID))
        return std::nullopt;

    const std::optional<CallAppFamily> family = CallCatalog::family(user.bundleID);
    if (!family) {
        if (m_config.disabledFamilies.contains(CallCatalog::otherApps().id) || user.bundleID.startsWith(u"com.apple."))
            return std::nullopt;
        const QString name = user.bundleID.isEmpty() ? u"pid "_s + QString::number(user.pid) : user.bundleID;
        return Candidate{.key = u"other:"_s + name,
                         .source = {.app = name,
                                    .bundleID = user.bundleID,
                                    .kind = CallSource::Kind::other,
                                    .site = std::nullopt,
                                    .familyID = CallCatalog::otherApps().id},
                         .confirmed = false,
                         .rank = 3};
    }
    if (m_config.disabledFamilies.contains(family->id))
        return std::nullopt;

    Candidate candidate{.key = family->id,
                        .source = {.app = family->name,
                                   .bundleID = user.bundleID,
                                   .kind = CallSource::Kind::app,
                                   .site = std::nullopt,
                                   .familyID = family->id},
                        .confirmed = true,
                        .rank = 0};
    if (!family->isBrowser)
        return candidate;

    candidate.source.kind = CallSource::Kind::browser;
    const std::optional<CallSite> site =
        user.windowTitles ? CallCatalog::site(*user.windowTitles) : std::optional<CallSite>();
    if (site) {
        candidate.source.site = site->host;
        candidate.rank = 1;
    } else {
        candidate.confirmed = false;
        candidate.rank = 2;
    }
    return candidate;
}

QList<CallDetector::Candidate> CallDetector::candidates(const QList<MicUser> &snapshot) const
{
    QList<Candidate> found;
    for (const MicUser &user : snapshot) {
        if (std::optional<Candidate> candidate = classify(user))
            found.append(std::move(*candidate));
    }
    return found;
}

QString CallDetector::nextLabel(const QString &prefix)
{
    ++m_counter;
    return prefix + u'#' + QString::number(m_counter);
}

QList<CallDetectorEvent> CallDetector::update(const QList<MicUser> &snapshot, const QDateTime &now)
{
    m_lastSnapshot = snapshot;
    const QList<Candidate> present = candidates(snapshot);

    QSet<QString> presentKeys;
    for (const Candidate &candidate : present)
        presentKeys.insert(candidate.key);
    m_firstSeen.removeIf(
        [&](const QHash<QString, QDateTime>::iterator &entry) { return !presentKeys.contains(entry.key()); });
    for (const QString &key : presentKeys) {
        if (!m_firstSeen.contains(key))
            m_firstSeen.insert(key, now);
    }

    if (!present.isEmpty() || m_hadCandidates)
        m_lastCallSeen = now;
    m_hadCandidates = !present.isEmpty();

    QList<Candidate> eligible;
    for (const Candidate &candidate : present) {
        const double delay = candidate.confirmed ? m_config.startAfter : m_config.unconfirmedStartAfter;
        if (secondsBetween(m_firstSeen.value(candidate.key), now) >= delay)
            eligible.append(candidate);
    }
    sortByRank(eligible);

    const bool callEnded =
        present.isEmpty() && (!m_lastCallSeen || secondsBetween(*m_lastCallSeen, now) >= m_config.stopAfter);

    switch (m_phase.kind) {
    case Phase::Kind::idle: {
        if (eligible.isEmpty())
            return {};
        const CallSource &source = eligible.constFirst().source;
        const QString label = nextLabel(source.familyID);
        if (m_config.askBeforeRecording) {
            m_phase = Phase::asking(source, label);
            return {CallDetectorEvent::ask(source, label)};
        }
        m_phase = Phase::recording(source, label, false);
        return {CallDetectorEvent::start(source, label)};
    }
    case Phase::Kind::asking:
    case Phase::Kind::suppressed:
        // An open question is withdrawn by the owner once the phase no
        // longer asks under its label.
        if (callEnded)
            m_phase = Phase::idle();
        return {};
    case Phase::Kind::recording:
        if (m_phase.manual)
            return {};
        if (callEnded) {
            const QString label = m_phase.label;
            m_phase = Phase::idle();
            return {CallDetectorEvent::stop(label)};
        }
        // A browser call that started before its tab showed the site learns
        // the site from the first same-family candidate that shows one.
        if (!m_phase.source->site) {
            const auto withSite = std::find_if(present.cbegin(), present.cend(), [&](const Candidate &candidate) {
                return candidate.key == m_phase.source->familyID && candidate.source.site;
            });
            if (withSite != present.cend())
                m_phase.source->site = withSite->source.site;
        }
        return {};
    }
    return {};
}

QList<CallDetectorEvent> CallDetector::tick(const QDateTime &now)
{
    return update(m_lastSnapshot, now);
}

std::optional<CallDetectorEvent> CallDetector::manualStart()
{
    if (m_phase.kind == Phase::Kind::recording)
        return std::nullopt;
    const QString label = nextLabel(u"manual"_s);
    QList<Candidate> present = candidates(m_lastSnapshot);
    sortByRank(present);
    const CallSource source = present.isEmpty() ? CallSource::manual() : present.constFirst().source;
    m_phase = Phase::recording(source, label, true);
    return CallDetectorEvent::start(source, label);
}

std::optional<CallDetectorEvent> CallDetector::manualStop(const QDateTime &now)
{
    if (m_phase.kind != Phase::Kind::recording)
        return std::nullopt;
    const QString label = m_phase.label;
    if (candidates(m_lastSnapshot).isEmpty()) {
        m_phase = Phase::idle();
    } else {
        m_phase = Phase::suppressed();
        m_lastCallSeen = now;
    }
    return CallDetectorEvent::stop(label);
}

std::optional<CallDetectorEvent> CallDetector::answer(const QString &label, AskAnswer reply)
{
    if (m_phase.kind != Phase::Kind::asking || m_phase.label != label)
        return std::nullopt;
    if (reply == AskAnswer::skip) {
        m_phase = Phase::suppressed();
        return std::nullopt;
    }
    const CallSource source = *m_phase.source;
    m_phase = Phase::recording(source, label, false);
    return CallDetectorEvent::start(source, label);
}
