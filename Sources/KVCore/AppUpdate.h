#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the content application infers about the recorder from the recordings
// folder alone: the two programs share no other channel.
namespace AppUpdate {

// The recordings folder and the earlier recorder's folder, both in the
// user's XDG videos folder ("Kestova", "TarvelRecorder"), read afresh.
QStringList defaultRecordingDirs();

// True when, in the folders or their direct subfolders (hidden entries
// skipped), a .mov file was modified less than 120 s before `now`, or a
// .json sidecar that fresh has "startedAt" and no "endedAt" text. A future
// date counts as fresh. Unreadable folders and files count for nothing.
bool recordingInProgress(const QStringList &dirs, const QDateTime &now);

} // namespace AppUpdate
