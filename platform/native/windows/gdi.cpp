// GDI bitmaps: loaded from a module's RT_BITMAP resources, counted until DeleteObject; device
// contexts, what was drawn on them, and the text model (every character 6 pixels wide, a line 13 high).
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "../include/gdi.h"
#include "../include/kernel.h"
#include "../include/user.h"
#include "../faults/layer.h"
#include "../loader/loader.h"

namespace {

// The display's depth: a bitmap loaded from a resource is converted to the screen's format.
constexpr WORD kScreenBitsPerPixel = 32;

// Only the size is kept, never the pixels. An HBITMAP of this layer is the address of one of
// these.
struct Bitmap {
  LONG width;
  LONG height;
};

// The lock guards the set, and the set owns its bitmaps: a handle is valid exactly while its
// address is in `live`, so lookups compare addresses before anything is dereferenced.
struct GdiObjects {
  std::mutex lock;
  std::set<Bitmap*> live;
};

// Made on first use and never deleted, so it can be reached from other static initializers and
// still exists while static objects are torn down at exit.
GdiObjects& Objects() {
  static GdiObjects* objects = new GdiObjects;
  return *objects;
}

// What a real bitmap header carries: a known header size, one plane, a standard depth, and a
// compression that fits the depth.
bool IsBitmapHeader(const BITMAPINFOHEADER& header) {
  // Larger headers pass, since only the leading fields are read. A negative height marks a
  // top-down bitmap and is accepted here; zero is not.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1)
    return false;
  switch (header.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // Run-length compression goes with one depth each and with bottom-up bitmaps only, hence the
  // positive height.
  if (header.biCompression == BI_RLE8) return header.biBitCount == 8 && header.biHeight > 0;
  if (header.biCompression == BI_RLE4) return header.biBitCount == 4 && header.biHeight > 0;
  return header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS;
}

constexpr LONG kCharWidth = 6;
constexpr LONG kLineHeight = 13;

// The font that a new device context holds, as Windows gives every one the system font.
int g_systemFont;
HGDIOBJ SystemFont() { return reinterpret_cast<HGDIOBJ>(&g_systemFont); }

// One slot holds whatever was selected last, whatever its kind: selecting a font and then a bitmap
// hands back the font, so callers have to restore in reverse order to end at the system font.
struct DeviceContext {
  HGDIOBJ selected = SystemFont();
  DWORD textColor = 0;
  int bkMode = OPAQUE;
};

// The lock covers the set and the records, not the fields of a single context, which rely on one
// thread using a context at a time. The records grow in call order until the reset clears them.
struct DeviceContexts {
  std::mutex lock;
  std::set<DeviceContext*> live;
  std::vector<testhooks::TextDrawing> drawn;
  std::vector<testhooks::RectFill> filled;
  long releasedWithObjectSelected = 0;
};
DeviceContexts& Contexts() {
  static DeviceContexts* contexts = new DeviceContexts;
  return *contexts;
}

// Finds the handle by address, so a null or already released one gives null without being read. It
// takes the contexts' lock itself, and that mutex is not recursive: call it before locking, as
// FillRect and DrawTextA do.
DeviceContext* LiveDc(HDC dc) {
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  DeviceContext* context = reinterpret_cast<DeviceContext*>(dc);
  return contexts.live.count(context) ? context : nullptr;
}

HDC NewDc() {
  DeviceContext* context = new DeviceContext;
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  contexts.live.insert(context);
  return reinterpret_cast<HDC>(context);
}

BOOL FreeDc(HDC dc) {
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  DeviceContext* context = reinterpret_cast<DeviceContext*>(dc);
  // Erasing first makes a second release of the same handle return FALSE instead of deleting
  // twice.
  if (!contexts.live.erase(context)) return FALSE;
  // Counts a context given back before the caller restored the original font; the release itself
  // still succeeds.
  if (context->selected != SystemFont()) ++contexts.releasedWithObjectSelected;
  delete context;
  return TRUE;
}

LONG TextWidth(const std::string& text) { return static_cast<LONG>(text.size()) * kCharWidth; }

// The line as DrawTextA shows it in `width` pixels, with the ellipsis that `format` asks for.
std::string FittedLine(const std::string& text, LONG width, UINT format) {
  // Text that fits is returned whole, whatever the format. At 6 pixels a character, 15 characters
  // need a width of 90.
  if (TextWidth(text) <= width) return text;
  const std::string ellipsis = "...";
  // Keeps the last backslash and what follows, and shortens the part before it. "C:\dir\file.txt"
  // in 84 pixels loses characters from "C:\dir" until "C:...\file.txt", 14 characters, fits. This
  // flag wins when both ellipsis flags are set.
  if (format & DT_PATH_ELLIPSIS) {
    std::size_t slash = text.find_last_of('\\');
    std::string end = slash == std::string::npos ? text : text.substr(slash);
    std::string front = slash == std::string::npos ? "" : text.substr(0, slash);
    while (!front.empty() && TextWidth(front + ellipsis + end) > width) front.pop_back();
    return front + ellipsis + end;
  }
  // Drops characters from the end until the rest and the dots fit: "Settings" in 40 pixels becomes
  // "Set...", 36 wide. In a very narrow width the dots alone remain, even if they do not fit.
  if (format & DT_END_ELLIPSIS) {
    std::string front = text;
    while (!front.empty() && TextWidth(front + ellipsis) > width) front.pop_back();
    return front + ellipsis;
  }
  return text;
}

// Frees the contexts directly instead of through FreeDc, so leftovers do not raise the count of
// bad releases. The inner scope lets go of the bitmap lock before the context lock is taken, so
// the two are never held together.
const native::ResetRegistration g_resetGdi([] {
  GdiObjects& objects = Objects();
  {
    std::lock_guard<std::mutex> guard(objects.lock);
    for (Bitmap* bitmap : objects.live) delete bitmap;
    objects.live.clear();
  }
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  for (DeviceContext* context : contexts.live) delete context;
  contexts.live.clear();
  contexts.drawn.clear();
  contexts.filled.clear();
  contexts.releasedWithObjectSelected = 0;
});

}  // namespace

namespace testhooks {

long OpenGdiObjects() {
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  return static_cast<long>(objects.live.size());
}

std::vector<std::string> TextsDrawn() {
  std::vector<std::string> texts;
  // Takes no lock here, because TextDrawings locks for itself and returns a copy.
  for (const TextDrawing& drawing : TextDrawings()) texts.push_back(drawing.text);
  return texts;
}

std::vector<TextDrawing> TextDrawings() {
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  return contexts.drawn;
}

std::vector<RectFill> RectFills() {
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  return contexts.filled;
}

long OpenDeviceContexts() {
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  return static_cast<long>(contexts.live.size());
}

long DeviceContextsReleasedWithObjectSelected() {
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  return contexts.releasedWithObjectSelected;
}

}  // namespace testhooks

extern "C" {

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (!instance) {  // the system's own bitmaps are not part of the layer
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (native::CallFails("LoadBitmapA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD size = 0;
  const BYTE* data = native::ResourceData(reinterpret_cast<HMODULE>(instance), name, RT_BITMAP, &size);
  if (!data) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  BITMAPINFOHEADER header;
  if (size < sizeof(header)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Copied out rather than read through a cast pointer, so the alignment of the resource data does
  // not matter.
  std::memcpy(&header, data, sizeof(header));
  if (!IsBitmapHeader(header)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The height is stored without its sign: a top-down bitmap of -32 is kept as 32.
  Bitmap* bitmap = new Bitmap{header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight};
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  objects.live.insert(bitmap);
  return reinterpret_cast<HBITMAP>(bitmap);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  // Only bitmaps are in the set, so any other object, the system font included, gives FALSE and is
  // left alone.
  auto it = objects.live.find(static_cast<Bitmap*>(object));
  if (it == objects.live.end()) return FALSE;
  delete *it;
  objects.live.erase(it);
  return TRUE;
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  auto it = objects.live.find(static_cast<Bitmap*>(object));
  if (it == objects.live.end()) return 0;
  // A null buffer asks for the size needed; a buffer that is too small gets 0 and is not written
  // to.
  if (!out) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP info = {};
  info.bmWidth = (*it)->width;
  info.bmHeight = (*it)->height;
  // At four bytes a pixel each row is already a multiple of four, so no padding is added: a width
  // of 10 gives 40 bytes.
  info.bmWidthBytes = (*it)->width * (kScreenBitsPerPixel / 8);
  info.bmPlanes = 1;
  info.bmBitsPixel = kScreenBitsPerPixel;
  std::memcpy(out, &info, sizeof(info));
  return sizeof(BITMAP);
}

HDC WINAPI CreateCompatibleDC(HDC) { return NewDc(); }
BOOL WINAPI DeleteDC(HDC dc) { return FreeDc(dc); }
HDC WINAPI GetDC(HWND) {
  if (native::CallFails("GetDC")) return nullptr;
  return NewDc();
}
int WINAPI ReleaseDC(HWND, HDC dc) { return FreeDc(dc); }

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = LiveDc(dc);
  if (!context || !object) return nullptr;
  HGDIOBJ old = context->selected;
  context->selected = object;
  return old;
}

// A dead handle gives 0, which is neither TRANSPARENT nor OPAQUE and so cannot be mistaken for a
// previous mode.
int WINAPI SetBkMode(HDC dc, int mode) {
  DeviceContext* context = LiveDc(dc);
  if (!context) return 0;
  int old = context->bkMode;
  context->bkMode = mode;
  return old;
}

DWORD WINAPI SetTextColor(HDC dc, DWORD color) {
  DeviceContext* context = LiveDc(dc);
  if (!context) return 0xFFFFFFFF;  // CLR_INVALID
  DWORD old = context->textColor;
  context->textColor = color;
  return old;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  // A null text is accepted with a count of 0 and measures 0 by 13. The characters are never read,
  // only counted: a count of 5 gives 30 by 13.
  if (!LiveDc(dc) || !size || count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->cx = count * kCharWidth;
  size->cy = kLineHeight;
  return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!LiveDc(dc) || !rect || !brush) return 0;
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  contexts.filled.push_back({*rect, brush});
  return 1;
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DeviceContext* context = LiveDc(dc);
  if (!context || !text || !rect) return 0;
  const std::string line = count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
  const std::string shown = FittedLine(line, rect->right - rect->left, format);
  if (format & DT_MODIFYSTRING && count < 0) std::memcpy(const_cast<LPSTR>(text), shown.c_str(), shown.size() + 1);
  // Measuring only: the rectangle is fitted to the text as shortened, and nothing is recorded as
  // drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + TextWidth(shown);
    rect->bottom = rect->top + kLineHeight;
    return kLineHeight;
  }
  DeviceContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  // The colour and mode are stored by value, so later changes to the context do not alter earlier
  // records.
  contexts.drawn.push_back({shown, *rect, format, context->textColor, context->bkMode});
  return kLineHeight;
}

}  // extern "C"
