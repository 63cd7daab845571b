#include "Tray/MenuBuilder.h"

#include <QMenu>

namespace MenuBuilder {

namespace {

bool sameKind(const QAction *action, const MenuItem &item)
{
    switch (item.kind) {
    case MenuItem::Kind::separator:
        return action->isSeparator();
    case MenuItem::Kind::submenu:
        return action->menu() != nullptr;
    case MenuItem::Kind::button:
    case MenuItem::Kind::text:
    case MenuItem::Kind::toggle:
        break;
    }
    return !action->isSeparator() && action->menu() == nullptr;
}

bool sameLayout(const QMenu &menu, const QList<MenuItem> &items)
{
    const QList<QAction *> actions = menu.actions();
    if (actions.size() != items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!sameKind(actions[i], items[i]))
            return false;
    }
    return true;
}

// Gives a plain action the item's text, state and handler.
void apply(QAction &action, const MenuItem &item, const Handler &handler)
{
    action.setText(item.title);
    action.setData(item.id);
    action.setEnabled(item.enabled());
    action.setShortcut(item.shortcut);
    action.setCheckable(item.kind == MenuItem::Kind::toggle);
    action.setChecked(item.kind == MenuItem::Kind::toggle && item.checked);
    QObject::disconnect(&action, &QAction::triggered, nullptr, nullptr);
    if (item.enabled())
        QObject::connect(&action, &QAction::triggered, &action,
                         [handler, chosen = item.action](bool checked) { handler(chosen, checked); });
}

void build(QMenu &menu, const QList<MenuItem> &items, const Handler &handler)
{
    menu.clear();
    // clear() leaves the submenus alive as the menu's children.
    for (QMenu *submenu : menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        delete submenu;
    for (const MenuItem &item : items) {
        if (item.kind == MenuItem::Kind::separator)
            menu.addSeparator();
        else if (item.kind == MenuItem::Kind::submenu)
            build(*menu.addMenu(item.title), item.children, handler);
        else
            apply(*menu.addAction(item.title), item, handler);
    }
}

} // namespace

void fill(QMenu &menu, const QList<MenuItem> &items, const Handler &handler)
{
    if (!sameLayout(menu, items)) {
        build(menu, items, handler);
        return;
    }
    const QList<QAction *> actions = menu.actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MenuItem &item = items[i];
        if (item.kind == MenuItem::Kind::submenu) {
            actions[i]->setText(item.title);
            fill(*actions[i]->menu(), item.children, handler);
        } else if (item.kind != MenuItem::Kind::separator) {
            apply(*actions[i], item, handler);
        }
    }
}

} // namespace MenuBuilder
