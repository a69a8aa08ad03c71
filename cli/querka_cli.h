// querka-cli: the program itself (querka_cli.cpp) and what each system's
// entry point (querka_cli_win.cpp, querka_cli_posix.cpp) gives it.
#pragma once

// The program with its arguments in UTF-8; returns its exit status.
int Run(int argc, char** argv);

// What the program says, on standard error, when the system names no DNS
// server and none was given.
extern const char* const kNoServerMessage;
