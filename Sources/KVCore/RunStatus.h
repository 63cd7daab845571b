#pragma once

#include <QDateTime>
#include <QString>

// What runs for a recording right now; an entry in the Model's map marks the
// recording busy. Only `text` changes while the run goes on.
struct RunStatus
{
    enum class Kind { transcribing, searching, recovering };

    Kind kind = Kind::searching;
    QString text{};
    QDateTime startedAt{};

    bool operator==(const RunStatus &) const = default;
};
