// Stands in for the browser: registered as the handler of http and https
// URLs, it appends the URL that the shell hands it to a log file, one a line.
// Command line: url_recorder.exe <log file> <url>
#include <windows.h>

#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 3) return 2;
    HANDLE log = CreateFileA(__argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 1;
    // Several arguments would mean the URL was split: record them all, so
    // that the comparison shows it.
    for (int i = 2; i < __argc; ++i) {
        DWORD written;
        if (i > 2) WriteFile(log, " ", 1, &written, nullptr);
        WriteFile(log, __argv[i], static_cast<DWORD>(std::strlen(__argv[i])), &written, nullptr);
    }
    DWORD written;
    WriteFile(log, "\n", 1, &written, nullptr);
    CloseHandle(log);
    return 0;
}
