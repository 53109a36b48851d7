// GDI objects for the native build: bitmaps loaded from resources.
#pragma once

#include "base.h"
