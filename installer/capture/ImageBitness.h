// The bitness of a PE image on disk, read from its headers: a capture runs in its DLL's bitness.
#pragma once

#include <string>

// 32 for an x86 image, 64 for an x64 one, 0 for a file that is not such an image or cannot be read.
int ImageBitness(const std::wstring& path);

// The bitness of this program.
constexpr int kOwnBitness = sizeof(void*) * 8;
