// querka-cli: the program itself (querka_cli.cpp), which each system's entry
// point (querka_cli_win.cpp, querka_cli_posix.cpp) runs.
#pragma once

#include <cstdio>

// What each system gives the program.
struct SystemParts {
    // What the program says, on standard error, when the system names no DNS
    // server and none was given: each system's own words.
    const char* NoServerMessage = "";
    // Whether standard error is a terminal (for -f's progress line).
    bool ErrorIsTerminal = false;
    // Opens a file for reading by its path in UTF-8; null with errno set.
    std::FILE* (*OpenFile)(const char* path) = nullptr;
};

// The program with its arguments in UTF-8; returns its exit status.
int Run(int argc, char** argv, const SystemParts& system);
