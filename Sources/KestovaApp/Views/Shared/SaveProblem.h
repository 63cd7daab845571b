#pragma once

#include "UserDefaults.h"

#include <QString>

#include <optional>

namespace SaveProblem {

// The sentence a view shows under a setting it saved: none when it was
// saved, or when it is kept for the session in a preferences folder that
// can't be written (the folder's banner says that once, for every setting).
inline QString of(const std::optional<UserDefaults::Failure> &failure)
{
    return failure && !failure->keptForSession ? failure->message : QString();
}

} // namespace SaveProblem
