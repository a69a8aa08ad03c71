// querka-cli: the program itself (querka_cli.cpp), which each system's entry
// point (querka_cli_win.cpp, querka_cli_posix.cpp) runs.
#pragma once

// The program with its arguments in UTF-8; returns its exit status.
// `noServerMessage` is what it says, on standard error, when the system
// names no DNS server and none was given: each system's own words.
int Run(int argc, char** argv, const char* noServerMessage);
