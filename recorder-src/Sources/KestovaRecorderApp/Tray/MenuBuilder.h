#pragma once

#include "Tray/MenuContent.h"

#include <QList>

#include <functional>

class QMenu;

// Turns the tray menu's items into a QMenu: a button into an action, a text
// into a disabled action, a toggle into a checkable action, a submenu into a
// QMenu and a separator into a separator. Each action keeps its item's id
// as its data.
namespace MenuBuilder {

// Called with the chosen item's action and, for a toggle, its new state.
using Handler = std::function<void(const MenuAction &action, bool checked)>;

// Makes `menu` show `items`. Where a menu already has the items' layout
// (the same kinds in the same places) its actions are updated in place, so
// that a menu or submenu the user holds open stays open while its texts
// change (the status line changes every second while recording); elsewhere
// that level is built anew.
void fill(QMenu &menu, const QList<MenuItem> &items, const Handler &handler);

} // namespace MenuBuilder
