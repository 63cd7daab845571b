#include "MenuBarIconState.h"

using namespace Qt::StringLiterals;

namespace MenuBarIconStateMapper {

MenuBarIconState state(bool recording, const std::optional<QString> &recordingError, bool setupProblem)
{
    if (recording)
        return MenuBarIconState::recording();
    if (recordingError)
        return MenuBarIconState::error(*recordingError);
    if (setupProblem)
        return MenuBarIconState::error(u"Setup needs attention (see Permissions and Setup)"_s);
    return MenuBarIconState::idle();
}

QString statusLine(const MenuBarIconState &state, const QString &idleLine)
{
    if (state.kind == MenuBarIconState::Kind::error)
        return u"Error: "_s + state.message;
    return idleLine;
}

} // namespace MenuBarIconStateMapper
