#pragma once
// The process's command line as one string, rebuilt from argv (platform/command_line.h).
#include "win32/base.h"

// The program's path in double quotes, then each argument after one space; an argument that is
// empty or holds a space or tab is put in double quotes. Narrow text is windows-1251.
LPSTR GetCommandLineA();
LPWSTR GetCommandLineW();
