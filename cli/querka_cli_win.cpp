// querka-cli on Windows: wmain, the arguments in UTF-16.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/querka_cli.h"

// The arguments as Windows holds them, in UTF-16, so that a domain outside
// the ANSI code page arrives whole; each is handed on in UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
        if (n > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), n, nullptr, nullptr);
        text.resize(std::strlen(text.c_str()));
        arguments.push_back(text);
    }
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return Run(argc, pointers.data(),
               "querka-cli: the system names no DNS server; give one: querka-cli DOMAIN SERVER\n");
}
