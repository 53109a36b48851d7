// Property-sheet pages and the modeless property sheet of the native layer.
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "../../testhooks.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../include/propsheet.h"
#include "window.h"

// Keeps property-sheet pages as heap copies of their descriptions and opens a modeless sheet on
// them. Creating a page takes a reference through the parent counter and the page callback, and
// destroying it gives both back before freeing the copy. PropertySheetA gathers pages, built from
// descriptions or handed over as handles, into a Sheet shared by the window's message handler and
// its destruction callback, so the pages are destroyed with the window. Just the starting page
// gets a page window.
extern "C" const IID IID_IShellPropSheetExt = {0x000214E9, 0x0000, 0x0000,
                                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Two DWORDs and seven pointer-sized fields come first, which is 8 + 56 = 64 bytes on a 64-bit
// build.
static_assert(offsetof(PROPSHEETPAGEA, pcRefParent) == 2 * sizeof(DWORD) + 7 * sizeof(void*),
              "PROPSHEETPAGEA keeps the field order of Windows");

// What an HPROPSHEETPAGE points at: the page's copy of the caller's PROPSHEETPAGEA, with any
// bytes the caller appended beyond the structure.
struct _PSP {
  // Holds at least a full PROPSHEETPAGEA and is not resized after creation, so pointers from
  // page() stay valid until the handle is deleted.
  std::vector<BYTE> bytes;
  PROPSHEETPAGEA* page() { return reinterpret_cast<PROPSHEETPAGEA*>(bytes.data()); }
};

namespace {

// The page window of a page: from its template in the page's module, or the template it carries.
HWND CreatePageWindow(HPROPSHEETPAGE handle, HWND sheet) {
  PROPSHEETPAGEA* page = handle->page();
  // A callback that returns zero for PSPCB_CREATE vetoes the page, and no window is made.
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback && !page->pfnCallback(nullptr, PSPCB_CREATE, page))
    return nullptr;
  // The dialog procedure gets the handle's own copy, so bytes appended by the caller can be
  // reached from it.
  LPARAM init = reinterpret_cast<LPARAM>(page);
  if (page->dwFlags & PSP_DLGINDIRECT)
    return CreateDialogIndirectParamA(page->hInstance, page->pResource, sheet, page->pfnDlgProc, init);
  return CreateDialogParamA(page->hInstance, page->pszTemplate, sheet, page->pfnDlgProc, init);
}

struct Sheet {
  std::vector<HPROPSHEETPAGE> pages;
  HWND current = nullptr;
  UINT currentIndex = 0;
};

}  // namespace

const PROPSHEETPAGEA* testhooks::PageDescription(HPROPSHEETPAGE page) { return page ? page->page() : nullptr; }

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  if (!page || page->dwSize < PROPSHEETPAGEA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (native::CallFails("CreatePropertySheetPageA") || native::AllocationFails("CreatePropertySheetPageA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HPROPSHEETPAGE handle = new _PSP;
  // A description in a shorter, older layout is padded to the full structure, so the fields it
  // lacks read as zero; a longer one keeps its extra bytes.
  std::size_t size = page->dwSize < sizeof(PROPSHEETPAGEA) ? sizeof(PROPSHEETPAGEA) : page->dwSize;
  handle->bytes.assign(size, 0);
  std::memcpy(handle->bytes.data(), page, page->dwSize);
  PROPSHEETPAGEA* copy = handle->page();
  if (copy->dwFlags & PSP_USEREFPARENT && copy->pcRefParent)
    __atomic_add_fetch(copy->pcRefParent, 1, __ATOMIC_SEQ_CST);
  if (copy->dwFlags & PSP_USECALLBACK && copy->pfnCallback) copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
  return handle;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE handle) {
  if (!handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PROPSHEETPAGEA* page = handle->page();
  // The callback runs before the counter drops and the copy is deleted, so it can still read the
  // page.
  if (page->dwFlags & PSP_USECALLBACK && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_RELEASE, page);
  if (page->dwFlags & PSP_USEREFPARENT && page->pcRefParent)
    __atomic_sub_fetch(page->pcRefParent, 1, __ATOMIC_SEQ_CST);
  delete handle;
  return TRUE;
}

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
  // The header must reach through pfnCallback, which covers the fields read below.
  if (!header || header->dwSize < offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(FARPROC)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!(header->dwFlags & PSH_MODELESS)) {
    SetLastError(120);  // ERROR_CALL_NOT_IMPLEMENTED
    return -1;
  }
  auto sheet = std::make_shared<Sheet>();
  const BYTE* next = reinterpret_cast<const BYTE*>(header->ppsp);
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE page = nullptr;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      const PROPSHEETPAGEA* described = reinterpret_cast<const PROPSHEETPAGEA*>(next);
      page = CreatePropertySheetPageA(described);
      // Descriptions lie end to end, each as long as its own dwSize, so stepping by sizeof would
      // miss the next one when a caller appends data.
      next += described->dwSize;
    } else {
      page = header->phpage[i];
    }
    if (page) sheet->pages.push_back(page);
  }
  // Both lambdas hold the shared pointer, which keeps the Sheet alive after this function returns.
  HWND window = native::CreateHandledWindow(
      "#32770", header->pszCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
      header->hwndParent,
      [sheet](HWND, UINT message, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        handled = message == PSM_GETCURRENTPAGEHWND || message == PSM_INDEXTOHWND;
        if (message == PSM_GETCURRENTPAGEHWND) return reinterpret_cast<LRESULT>(sheet->current);
        // Other indexes answer 0, since those pages have no window.
        if (message == PSM_INDEXTOHWND && wParam == sheet->currentIndex) return reinterpret_cast<LRESULT>(sheet->current);
        return 0;
      },
      // The page windows, children of the sheet, are gone by now; the pages go with the sheet.
      [sheet] {
        for (HPROPSHEETPAGE page : sheet->pages) DestroyPropertySheetPage(page);
        sheet->pages.clear();
      });
  UINT start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
  // A start index past the last page leaves the sheet open with no current page.
  if (start < sheet->pages.size()) {
    sheet->currentIndex = start;
    sheet->current = CreatePageWindow(sheet->pages[start], window);
  }
  return reinterpret_cast<INT_PTR>(window);
}

}  // extern "C"
