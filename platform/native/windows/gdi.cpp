// GDI bitmaps: loaded from a module's RT_BITMAP resources, counted until DeleteObject.
#include <cstring>
#include <mutex>
#include <set>

#include "../../testhooks.h"
#include "../include/gdi.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../loader/loader.h"

namespace {

// The display's depth: a bitmap loaded from a resource is converted to the screen's format.
constexpr WORD kScreenBitsPerPixel = 32;

struct Bitmap {
  LONG width;
  LONG height;
};

struct GdiObjects {
  std::mutex lock;
  std::set<Bitmap*> live;
};

GdiObjects& Objects() {
  static GdiObjects* objects = new GdiObjects;
  return *objects;
}

// What a real bitmap header carries: a known header size, one plane, a standard depth, and a
// compression that fits the depth.
bool IsBitmapHeader(const BITMAPINFOHEADER& header) {
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1)
    return false;
  switch (header.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (header.biCompression == BI_RLE8) return header.biBitCount == 8 && header.biHeight > 0;
  if (header.biCompression == BI_RLE4) return header.biBitCount == 4 && header.biHeight > 0;
  return header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS;
}

const native::ResetRegistration g_resetGdi([] {
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  for (Bitmap* bitmap : objects.live) delete bitmap;
  objects.live.clear();
});

}  // namespace

namespace testhooks {

long OpenGdiObjects() {
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  return static_cast<long>(objects.live.size());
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
  std::memcpy(&header, data, sizeof(header));
  if (!IsBitmapHeader(header)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* bitmap = new Bitmap{header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight};
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  objects.live.insert(bitmap);
  return reinterpret_cast<HBITMAP>(bitmap);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  GdiObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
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
  if (!out) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP info = {};
  info.bmWidth = (*it)->width;
  info.bmHeight = (*it)->height;
  info.bmWidthBytes = (*it)->width * (kScreenBitsPerPixel / 8);
  info.bmPlanes = 1;
  info.bmBitsPixel = kScreenBitsPerPixel;
  std::memcpy(out, &info, sizeof(info));
  return sizeof(BITMAP);
}

}  // extern "C"
