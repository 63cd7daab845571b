#pragma once

#include <QUrl>

// Hands an address (a file or folder, a web page) to the desktop's program
// for it, xdg-open, as Qt's own opening does on a Linux desktop, but with
// the user's environment (KVSupport::UserEnvironment) rather than this
// program's: the browser, player or file manager it starts is the user's,
// not one with this program's graphics cache or Qt settings. Doesn't wait
// for it. Any thread.
namespace DesktopOpener {

// False when the desktop has no xdg-open, or it can't be started.
bool open(const QUrl &url);

} // namespace DesktopOpener
