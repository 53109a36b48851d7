// The product's key, HKEY_LOCAL_MACHINE\Software\Varnholt\TEV, whose InstallDir value the SKU
// lookup reads. Tests that write it take the ctest lock product_install_key.
#pragma once

#include <string>

// Writes InstallDir, creating the key when it is missing; `withTerminator` false stores the text
// without its NUL.
void WriteInstallDir(const std::string& directory, bool withTerminator = true);
// Removes HKEY_LOCAL_MACHINE\Software\Varnholt with everything beneath it.
void RemoveProductKey();
