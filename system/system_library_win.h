// Functions that not every Windows has, loaded at run time so that the
// program still starts where they are missing (Windows XP).
#pragma once

#include <windows.h>

namespace querka {

// The address of `function` in the DLL `dll` (such as L"bcrypt.dll") of the
// system folder, never one from another folder; nullptr when the system has
// no such DLL or it has no such function. The DLL stays loaded.
FARPROC SystemFunction(const wchar_t* dll, const char* function);

// The same, as a pointer of the function's own type.
template <typename Function>
Function SystemFunctionAs(const wchar_t* dll, const char* function) {
    // Through void (*)(), which casts to and from any function type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(SystemFunction(dll, function)));
}

}  // namespace querka
