// Context menu pruning: the page is the whole app, so nothing in its menu may take the window elsewhere.
#include "context_menu_gtk.h"

#include <algorithm>
#include <array>

namespace charlario::host::gtk {
namespace {

// The stock actions taken out of the menu; any item whose action is not in this list stays,
// whatever its label.
constexpr std::array NAVIGATION_ACTIONS{
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
};

// A linear search over the fourteen entries.
bool isNavigation(WebKitContextMenuAction action) noexcept {
  return std::find(NAVIGATION_ACTIONS.begin(), NAVIGATION_ACTIONS.end(), action) != NAVIGATION_ACTIONS.end();
}

} // namespace

void pruneContextMenu(WebKitContextMenu* menu) {
  // Copy the list first: removing an item changes the menu's own list.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  // First pass: walks the copy, so each removal leaves the walk's own list intact.
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (isNavigation(webkit_context_menu_item_get_stock_action(item))) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // Separators only between items.
  bool previousWasSeparator = true;
  items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    const bool separator = webkit_context_menu_item_is_separator(item);
    // `!l->next` catches only a separator that is last in the list. [Copy, sep, sep] keeps the
    // first sep, because something still follows it, and removes the second, leaving a separator
    // at the end.
    if (separator && (previousWasSeparator || !l->next)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    previousWasSeparator = separator;
  }
  g_list_free(items);
  // Catches the trailing separator that the second pass can leave, as in the [Copy, sep, sep]
  // case.
  const guint left = webkit_context_menu_get_n_items(menu);
  if (left > 0) {
    WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, left - 1);
    if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
  }
}

} // namespace charlario::host::gtk
