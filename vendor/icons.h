// The program's icons, loaded at start-up; both windows show them.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace querka {

extern HICON SmallIcon;  // 16 x 16
extern HICON LargeIcon;  // 32 x 32

}  // namespace querka
#endif
