// The component-categories manager (ICatRegister) for the native build.
#pragma once

#include "com.h"
