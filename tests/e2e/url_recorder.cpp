// Stands in for the browser: registered as the handler of http and https
// URLs, it appends the URL that the shell hands it to a log file, one a line,
// after the show command that the shell passed on: "show=0 http://...".
// Command line: url_recorder.exe <log file> <url>
#include <windows.h>

#include <cstdlib>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 3) return 2;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string line = "show=";
    line += (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : std::string("default");
    // Several arguments would mean the URL was split: record them all, so
    // that the comparison shows it.
    for (int i = 2; i < __argc; ++i) {
        line += ' ';
        line += __argv[i];
    }
    line += '\n';

    HANDLE log = CreateFileA(__argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 1;
    DWORD written;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
    return 0;
}
