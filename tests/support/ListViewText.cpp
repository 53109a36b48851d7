/*
 * Asks a list view for one text by message and measures the answer itself.
 */
#include "support/ListViewText.h"

#include <vector>

std::string ItemText(HWND list, int index, int subItem, int bufferSize) {
  // The non-zero fill keeps a missing terminator visible; zeros would end the text by accident.
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\x7f');
  LVITEMA item = {};
  item.iSubItem = subItem;
  item.pszText = buffer.data();
  item.cchTextMax = bufferSize;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  std::size_t length = 0;
  while (length < buffer.size() && buffer[length]) ++length;
  return std::string(buffer.data(), length);
}
