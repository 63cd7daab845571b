#pragma once

#include <QString>

#include <optional>

// What the recorder's menu-bar icon and the first line of its menu show.
struct MenuBarIconState
{
    enum class Kind { idle, recording, error };

    Kind kind = Kind::idle;
    // The error's message; empty otherwise.
    QString message;

    friend bool operator==(const MenuBarIconState &, const MenuBarIconState &) = default;

    static MenuBarIconState idle() { return {}; }
    static MenuBarIconState recording() { return {.kind = Kind::recording, .message = QString()}; }
    static MenuBarIconState error(const QString &message) { return {.kind = Kind::error, .message = message}; }

    bool isAnimated() const { return kind == Kind::recording; }
};

namespace MenuBarIconStateMapper {

// First rule that applies: recording; a recording error (an empty text
// counts) as the error; a set-up problem as the error "Setup needs attention
// (see Permissions and Setup)"; else idle.
MenuBarIconState state(bool recording, const std::optional<QString> &recordingError, bool setupProblem);

// "Error: " and the message for an error, else `idleLine` unchanged.
QString statusLine(const MenuBarIconState &state, const QString &idleLine);

} // namespace MenuBarIconStateMapper
