#include "Views/Review/ScheduleChipModel.h"

#include "Ledger/ReviewStore.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "Scheduler/DraftScheduling.h"

ScheduleChipModel::ScheduleChipModel(QObject *parent)
    : ScheduleChipModel(ReviewStore::shared(), AutoSchedulerRunner::shared(), parent)
{
}

ScheduleChipModel::ScheduleChipModel(ReviewStore *review, AutoSchedulerRunner *runner, QObject *parent)
    : QObject(parent), m_review(review), m_runner(runner)
{
    if (review)
        connect(review, &ReviewStore::statusChanged, this, &ScheduleChipModel::changed);
    if (runner)
        connect(runner, &AutoSchedulerRunner::runningChanged, this, &ScheduleChipModel::changed);
}

QString ScheduleChipModel::line() const
{
    return line(m_review ? m_review->status() : std::nullopt, QTimeZone::systemTimeZone());
}

bool ScheduleChipModel::problem() const
{
    return problem(m_review ? m_review->status() : std::nullopt);
}

bool ScheduleChipModel::running() const
{
    return m_runner && m_runner->isRunning();
}

QString ScheduleChipModel::line(const std::optional<SchedulerStatus> &status, const QTimeZone &zone)
{
    if (!status)
        return QStringLiteral("Not run yet");
    if (status->gate)
        return QStringLiteral("Paused");
    QStringList parts;
    if (!status->upcoming.isEmpty())
        parts.append(QStringLiteral("next ") + DraftScheduling::shortDate(status->upcoming.first().dueAt, zone));
    if (status->drafts && *status->drafts >= 1)
        parts.append(QString::number(*status->drafts) + QStringLiteral(" in drafts"));
    return parts.isEmpty() ? QStringLiteral("Nothing scheduled") : parts.join(QStringLiteral(" · "));
}

bool ScheduleChipModel::problem(const std::optional<SchedulerStatus> &status)
{
    return status && !status->errors.isEmpty();
}
