// KERNEL32 files, the OS version, and VERSION's file-version services for the native build.
#pragma once

#include "base.h"
