#pragma once

#include <QList>
#include <QString>

class QWindow;

// The main window as a reopen finds it: the first window whose object name
// starts with "main" or whose title is the main window's.
namespace MainWindows {

QString title(); // "Kestova Content System"

QWindow *find(const QList<QWindow *> &windows);

// Brings the main window among the application's windows forward (shown,
// raised, asked to become active); false when there is none, so the caller
// opens a new one.
bool reopen();

} // namespace MainWindows
