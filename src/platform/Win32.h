// <windows.h> with the leanest set of its definitions, for the Win32 side
// of the platform layer (the only code that includes it).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
