#pragma once

#include "Ledger/SchedulerStatus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AutoSchedulerRunner;
class ReviewStore;

// The schedule chip of the recordings sidebar: automatic posting in one
// line, a spinner while a pass runs, a red dot when the last pass listed
// errors. Follows the shared review store and scheduler runner.
class ScheduleChipModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(bool problem READ problem NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(Indicator indicator READ indicator NOTIFY changed)

public:
    enum class Indicator { none, spinner, dot };
    Q_ENUM(Indicator)

    // The shared store and runner.
    explicit ScheduleChipModel(QObject *parent = nullptr);
    ScheduleChipModel(ReviewStore *review, AutoSchedulerRunner *runner, QObject *parent = nullptr);

    QString line() const;
    bool problem() const;
    bool running() const;
    Indicator indicator() const { return indicator(running(), problem()); }

    // "Not run yet", "Paused", "next <date> · <n> in drafts", "Nothing
    // scheduled"; dates in `zone`.
    static QString line(const std::optional<SchedulerStatus> &status, const QTimeZone &zone);
    // The last pass listed errors; a gate does not count.
    static bool problem(const std::optional<SchedulerStatus> &status);
    // A running pass shows before a problem.
    static Indicator indicator(bool running, bool problem)
    {
        return running ? Indicator::spinner : problem ? Indicator::dot : Indicator::none;
    }

Q_SIGNALS:
    void changed();

private:
    QPointer<ReviewStore> m_review;
    QPointer<AutoSchedulerRunner> m_runner;
};
