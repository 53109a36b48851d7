// GDI objects for the native build: bitmaps loaded from resources.
#pragma once

#include "base.h"

typedef void* HGDIOBJ;

// The header of a packed device-independent bitmap, as an RT_BITMAP resource begins.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// A bitmap resource of the module (RT_BITMAP) as a device-dependent bitmap; null when the module
// has no such resource or its header is not a bitmap's. Each handle is counted until deleted.
extern "C" HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ object);
// For a bitmap: fills a BITMAP (bmBits null, as for a device-dependent bitmap) and returns its size.
extern "C" int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);

// Device contexts and text. The layer's text model: every character of every font is 6 pixels
// wide and a line 13 pixels high, the 8-point "MS Sans Serif" of a 96-dpi dialog. Nothing is drawn;
// a device context keeps its selected font, colours and mode.
struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* LPSIZE;
#define TRANSPARENT 1
#define OPAQUE 2
extern "C" HDC WINAPI CreateCompatibleDC(HDC dc);
extern "C" BOOL WINAPI DeleteDC(HDC dc);
// Returns the object that was selected before (null the first time).
extern "C" HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
extern "C" int WINAPI SetBkMode(HDC dc, int mode);
extern "C" DWORD WINAPI SetTextColor(HDC dc, DWORD color);
extern "C" BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
