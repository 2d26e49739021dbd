/*
 * Runs a menu at a screen position, or hands it to one process-wide hook while that is set.
 */
#include "browse/PopupMenu.h"

#include <QMenu>

namespace {
PopupMenuHook &hook()
{
    static PopupMenuHook s_hook;
    return s_hook;
}
} // namespace

void PopupMenu(QMenu *menu, const QPoint &globalPosition)
{
    if (hook())
        hook()(menu, globalPosition);
    else
        menu->exec(globalPosition);
}

void SetPopupMenuHook(PopupMenuHook h)
{
    hook() = std::move(h);
}
