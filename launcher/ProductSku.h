// The product's SKU (part number), read from the PRODUCT_SKU line of ZAVSESS.TXT in the install
// directory that HKEY_LOCAL_MACHINE\Software\Varnholt\TEV names in its InstallDir value.
#pragma once

#include "../platform/win32.h"

constexpr int kSkuChars = 260;  // the caller's buffer, terminator included

// 1 with the value written, zero-terminated, into `sku`; 0 otherwise, with `sku` untouched. A path
// or value that would not fit its 260 characters gives 0, and so does an empty install directory.
// The buffer is taken by reference to an array of its size, so that a caller's buffer of any other
// size does not compile.
int ReadProductSku(char (&sku)[kSkuChars]);
