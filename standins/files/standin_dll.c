/* A stand-in for one of the product's libraries or drivers: it only carries a version block. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) { return TRUE; }
