#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// The environment the user started this program with. The program sets a
// few variables for itself alone (where its graphics driver keeps its
// cache, or that it keeps none; Qt's choices for its window): the
// programs it starts (a browser or file manager opened from the window,
// the recorder, the update helper, the pipeline's tools) get the user's
// values instead, or none where the user had none. Any thread; the
// variables are set at start, before other threads run.
namespace KVSupport::UserEnvironment {

// Sets `name` to `value` in this process, remembering the value it had
// (the user's, or none), unless that was one set here.
void setForThisProgram(const char *name, const QByteArray &value);

// This process's environment with every variable the program set for
// itself (and that still holds the program's value) as the user gave it.
QProcessEnvironment forChildren();

} // namespace KVSupport::UserEnvironment
