// The list-view control of the native layer: columns and items kept as text, answering the LVM_*
// messages that the library sends and its tests read back with.
#include <algorithm>
#include <string>
#include <vector>

#include "../include/kernel.h"
#include "window.h"

namespace native {

LRESULT ListViewMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  ListView& list = *window->list;
  handled = true;
  switch (message) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(list.items.size());
    case LVM_INSERTCOLUMNA: {
      const LVCOLUMNA* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!column || static_cast<int>(wParam) < 0) return -1;
      ListView::Column added;
      if (column->mask & LVCF_TEXT && column->pszText) added.text = column->pszText;
      if (column->mask & LVCF_WIDTH) added.width = column->cx;
      if (column->mask & LVCF_FMT) added.fmt = column->fmt;
      std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(wParam), list.columns.size());
      list.columns.insert(list.columns.begin() + static_cast<std::ptrdiff_t>(at), added);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNA: {
      LVCOLUMNA* column = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!column || wParam >= list.columns.size()) return FALSE;
      const ListView::Column& stored = list.columns[wParam];
      if (column->mask & LVCF_TEXT) CopyText(stored.text, column->pszText, column->cchTextMax);
      if (column->mask & LVCF_WIDTH) column->cx = stored.width;
      if (column->mask & LVCF_FMT) column->fmt = stored.fmt;
      if (column->mask & LVCF_SUBITEM) column->iSubItem = static_cast<int>(wParam);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return wParam < list.columns.size() ? list.columns[wParam].width : 0;
    case LVM_INSERTITEMA: {
      const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
      // wParam is documented as "must be zero"; Wine's comctl32 ignores it.
      if (!item || wParam != 0 || item->iSubItem != 0 || item->iItem < 0) return -1;
      std::string text = item->mask & LVIF_TEXT && item->pszText ? item->pszText : "";
      std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(item->iItem), list.items.size());
      // A sorting list places the item by its text, without regard to case.
      if (window->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool ascending = window->style & LVS_SORTASCENDING;
        at = 0;
        while (at < list.items.size()) {
          int order = lstrcmpiA(text.c_str(), list.items[at][0].c_str());
          if (ascending ? order < 0 : order > 0) break;
          ++at;
        }
      }
      list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::string>{text});
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMTEXTA: {
      const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || wParam >= list.items.size() || item->iSubItem < 0) return FALSE;
      if (item->iSubItem > 0 && static_cast<std::size_t>(item->iSubItem) >= list.columns.size()) return FALSE;
      std::vector<std::string>& texts = list.items[wParam];
      if (texts.size() <= static_cast<std::size_t>(item->iSubItem)) texts.resize(static_cast<std::size_t>(item->iSubItem) + 1);
      texts[static_cast<std::size_t>(item->iSubItem)] = item->pszText ? item->pszText : "";
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item) return 0;
      std::string text;
      if (wParam < list.items.size() && item->iSubItem >= 0 &&
          static_cast<std::size_t>(item->iSubItem) < list.items[wParam].size())
        text = list.items[wParam][static_cast<std::size_t>(item->iSubItem)];
      return CopyText(text, item->pszText, item->cchTextMax);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = list.extendedStyle;
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      list.extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return list.extendedStyle;
    default: handled = false; return 0;
  }
}
}  // namespace native
