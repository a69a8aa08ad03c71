// querka-cli on Windows: wmain, the arguments in UTF-16.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/querka_cli.h"

namespace {

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

// A path in UTF-8 opened by its UTF-16 form, so that any name opens.
std::FILE* OpenFile(const char* path) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), n);
    return _wfopen(wide.c_str(), L"r");
}

// A console's own screen buffer; a pipe, a file or NUL is none.
bool ErrorIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace

// The arguments as Windows holds them, in UTF-16, so that a domain outside
// the ANSI code page arrives whole; each is handed on in UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    SystemParts system;
    system.NoServerMessage = "querka-cli: the system names no DNS server; give one: querka-cli DOMAIN SERVER\n";
    system.ErrorIsTerminal = ErrorIsConsole();
    system.OpenFile = OpenFile;
    return Run(argc, pointers.data(), system);
}
