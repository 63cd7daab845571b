#pragma once

#include <QString>

// What the recorder answers on the session bus under its application id,
// besides owning the name: where the user finds it, whether its set-up
// needs the user, and what it is writing. It decides where at start (its
// tray icon when the desktop shows tray icons, else its own status window),
// and the content program shows what it says.
namespace KVSupport::RecorderBus {

inline const QString service = QStringLiteral("com.veltrano.kestovarecorder");
inline const QString objectPath = QStringLiteral("/com/veltrano/kestovarecorder");
inline const QString interface = QStringLiteral("com.veltrano.kestovarecorder.Presence");
// The method that answers one of the two texts below.
inline const QString whereMethod = QStringLiteral("Where");
inline const QString inTray = QStringLiteral("tray");
inline const QString inWindow = QStringLiteral("window");
// The method that answers whether its set-up needs the user (a camera or
// microphone missing or blocked), as its status line then says.
inline const QString attentionMethod = QStringLiteral("NeedsAttention");
// The method that answers what it is writing now, in two out arguments: the
// base names of the recordings it writes (a call's capture, a part it is
// converting to .mp4), and, while a call is paused because the disk has no
// room for its next part, the base name of the call's last part (else the
// empty text). Only the recorder knows which of the files it writes.
inline const QString writingMethod = QStringLiteral("Writing");

} // namespace KVSupport::RecorderBus
