// The list-view control of the native layer: columns and items kept as text with their states,
// answering the LVM_* messages that the library sends and its tests read back with.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../include/kernel.h"
#include "window.h"

namespace native {

namespace {

// Answers the messages of a list-view window from the ListView held by its Window; nothing is
// drawn. SendMessageA passes messages here once any dialog procedure and handler of the window
// have let them through, and falls back to its own defaults when `handled` comes back false. Rows
// live in two parallel vectors, items and states, which must keep the same length and order, so an
// insertion touches both. Changes to a single item's state go through SetState, while rectangles
// and text widths are worked out from column widths, the row index and two fixed metrics.
constexpr LONG kRowHeight = 16;
constexpr LONG kCharWidth = 6;  // the text model of gdi.h

// Sets `mask` of item `index`'s state to `state`; a selection in a single-selection list clears
// every other item's, and there is one focused item at most.
void SetState(Window* window, std::size_t index, UINT mask, UINT state) {
  ListView& list = *window->list;
  // Only bits turned on can be exclusive: clearing a selection or the focus leaves the other items
  // as they are.
  const UINT set = state & mask;
  UINT exclusive = set & LVIS_FOCUSED;
  if (window->style & LVS_SINGLESEL) exclusive |= set & LVIS_SELECTED;
  if (exclusive) {
    for (std::size_t i = 0; i < list.states.size(); ++i) {
      if (i != index) list.states[i] &= ~exclusive;
    }
  }
  // Bits outside the mask survive: a focused and selected item (3) given mask LVIS_SELECTED (2)
  // and state 0 ends as focused only (1).
  list.states[index] = (list.states[index] & ~mask) | set;
}

LRESULT NotifyKeyDown(Window* window, WPARAM key) {
  if (!window->parent) return 0;
  NMLVKEYDOWN keyDown = {};
  keyDown.hdr.hwndFrom = HandleOf(window);
  keyDown.hdr.idFrom = static_cast<UINT_PTR>(window->id);
  keyDown.hdr.code = LVN_KEYDOWN;
  keyDown.wVKey = static_cast<WORD>(key);
  // The call returns only after the parent has answered, so the structure may live on this stack
  // frame; the parent's answer is dropped.
  SendMessageA(HandleOf(window->parent), WM_NOTIFY, keyDown.hdr.idFrom, reinterpret_cast<LPARAM>(&keyDown));
  return 0;
}

}  // namespace

LRESULT ListViewMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  ListView& list = *window->list;
  // Set first so that each case can simply return; the default case alone takes it back.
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
      // An index past the end appends: with three columns, index 10 inserts at 3, and 3 is what
      // the caller gets back.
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
      // The sub-item number is not stored with a column, so its position is the answer.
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
        // The requested index is dropped and the item goes before the first one that sorts
        // strictly after it, so equal texts stay in order of insertion. Ascending, "B" into "a",
        // "c" stops at "c" and lands at 1. If both sort styles are set, ascending wins. Reading
        // text 0 of a row relies on rows being created with one text and never shrinking.
        at = 0;
        while (at < list.items.size()) {
          int order = lstrcmpiA(text.c_str(), list.items[at][0].c_str());
          if (ascending ? order < 0 : order > 0) break;
          ++at;
        }
      }
      list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::string>{text});
      // The state must be inserted at the same place before SetState runs, because SetState
      // indexes the states by row.
      list.states.insert(list.states.begin() + static_cast<std::ptrdiff_t>(at), 0);
      if (item->mask & LVIF_STATE) SetState(window, at, item->stateMask, item->state);
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMTEXTA: {
      const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || wParam >= list.items.size() || item->iSubItem < 0) return FALSE;
      // The item's own text can be set in a list without columns; a sub-item needs an existing
      // column.
      if (item->iSubItem > 0 && static_cast<std::size_t>(item->iSubItem) >= list.columns.size()) return FALSE;
      std::vector<std::string>& texts = list.items[wParam];
      // Rows grow on demand: setting sub-item 3 of a row with one text makes four, those between
      // left empty.
      if (texts.size() <= static_cast<std::size_t>(item->iSubItem)) texts.resize(static_cast<std::size_t>(item->iSubItem) + 1);
      texts[static_cast<std::size_t>(item->iSubItem)] = item->pszText ? item->pszText : "";
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item) return 0;
      std::string text;
      // A row or sub-item that holds no text reads as an empty string, so the caller's buffer is
      // still terminated.
      if (wParam < list.items.size() && item->iSubItem >= 0 &&
          static_cast<std::size_t>(item->iSubItem) < list.items[wParam].size())
        text = list.items[wParam][static_cast<std::size_t>(item->iSubItem)];
      return CopyText(text, item->pszText, item->cchTextMax);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = list.extendedStyle;
      // A zero mask means all bits. With old style 0x21, mask 0x20 and value 0, the result is
      // 0x01.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      list.extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return list.extendedStyle;
    case LVM_SETCOLUMNWIDTH:
      if (wParam >= list.columns.size()) return FALSE;
      // The low word is taken as signed, so 0xFFFF is stored as -1 and not as 65535.
      list.columns[wParam].width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      return TRUE;
    case LVM_SETITEMSTATE: {
      const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      if (static_cast<int>(wParam) == -1) {
        // Every item at once: a single-selection list refuses to select them all.
        if ((window->style & LVS_SINGLESEL) && (item->stateMask & item->state & LVIS_SELECTED)) return FALSE;
        for (UINT& state : list.states) state = (state & ~item->stateMask) | (item->state & item->stateMask);
        return TRUE;
      }
      if (wParam >= list.items.size()) return FALSE;
      SetState(window, wParam, item->stateMask, item->state);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return wParam < list.states.size() ? static_cast<LRESULT>(list.states[wParam] & static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(list.states.begin(), list.states.end(), [](UINT state) { return state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
      const UINT wanted = static_cast<UINT>(lParam) & (LVNI_FOCUSED | LVNI_SELECTED);
      // The search starts after the given item, so -1 begins at item 0. When neither focus nor
      // selection is asked for, `wanted` is 0 and the next item matches at once.
      for (std::size_t i = static_cast<std::size_t>(static_cast<int>(wParam) + 1); i < list.states.size(); ++i) {
        if ((list.states[i] & wanted) == wanted) return static_cast<LRESULT>(i);
      }
      return -1;
    }
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || wParam >= list.items.size()) return FALSE;
      // The rectangle is input as well as output: left carries the LVIR_* code and top the
      // sub-item, so both are read before being overwritten.
      const int code = rect->left;
      const std::size_t column = message == LVM_GETSUBITEMRECT ? static_cast<std::size_t>(rect->top) : 0;
      // A list without columns still has column 0, of zero width. A negative sub-item turns into a
      // huge unsigned number and is refused here.
      if (column >= std::max<std::size_t>(list.columns.size(), 1)) return FALSE;
      LONG left = 0;
      for (std::size_t c = 0; c < column; ++c) left += list.columns[c].width;
      LONG width = list.columns.empty() ? 0 : list.columns[column].width;
      LONG right = left + width;
      // The bounds of column 0 span the whole row. With widths 100, 50 and 30 they run from 0 to
      // 180, other codes give 0 to 100, and sub-item 2 gives 150 to 180.
      if (code == LVIR_BOUNDS && column == 0) {
        for (std::size_t c = 1; c < list.columns.size(); ++c) right += list.columns[c].width;
      }
      rect->left = left;
      rect->right = right;
      rect->top = static_cast<LONG>(wParam) * kRowHeight;
      rect->bottom = rect->top + kRowHeight;
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA:
      return lParam ? static_cast<LRESULT>(std::strlen(reinterpret_cast<LPCSTR>(lParam))) * kCharWidth : 0;
    case WM_KEYDOWN: return NotifyKeyDown(window, wParam);
    default: handled = false; return 0;
  }
}
}  // namespace native
