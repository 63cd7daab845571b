#include "Platform/PermissionProbes.h"

#include "Platform/X11WindowList.h"

#include <memory>

std::function<bool()> PermissionProbes::windowTitlesOfThisSession()
{
    auto display = std::make_shared<X11WindowList>();
    return [display] { return display->isAvailable(); };
}
