// Functions that not every Windows has, loaded from the system folder.
#include "system/system_library_win.h"

#include <cwchar>

namespace querka {

FARPROC SystemFunction(const wchar_t* dll, const char* function) {
    // By full path: a DLL of that name in the program's folder or the
    // current one is never loaded in its place.
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t name = std::wcslen(dll);
    if (folder == 0 || folder + 1 + name >= MAX_PATH) return nullptr;
    path[folder] = L'\\';
    std::wmemcpy(path + folder + 1, dll, name + 1);
    HMODULE module = LoadLibraryW(path);
    return module == nullptr ? nullptr : GetProcAddress(module, function);
}

}  // namespace querka
