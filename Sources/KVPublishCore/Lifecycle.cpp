#include "Lifecycle.h"

bool Lifecycle::isCompleted() const
{
    if (std::holds_alternative<Posted>(state))
        return true;
    if (const auto *scheduled = std::get_if<Scheduled>(&state))
        return !scheduled->partial;
    return false;
}
