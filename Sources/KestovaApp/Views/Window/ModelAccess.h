#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the main window's view models use of the application's Model (the
// selection, runs, refresh and the pipeline's start), handed to them by the
// composition root; a test gives its own. The root also calls the models'
// `selectionChanged`/`runsChanged` when the Model publishes those changes.
struct ModelAccess
{
    std::function<std::optional<QString>()> selected;                   // the selected recording's URL
    std::function<void(const std::optional<QString> &)> select;         // writes the selection
    std::function<void()> reconcileSelection;                           // a selection that no longer resolves moves
    std::function<void(std::function<void()>)> refresh;                 // rescans, reconciles, then calls back
    std::function<bool(const QString &)> isRunning;                     // a run or a transcription of the URL
    std::function<std::optional<QString>(const QString &)> blockReason; // why no new search can start
    std::function<void()> startPipeline;                                // once per process
};
