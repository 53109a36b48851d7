// Programs started from a test under Wine: the exit code of a command line run to its end.
#pragma once

#include <string>

// Runs `commandLine` and waits for it; its exit code, or -1 when it could not start or did not
// end within `timeoutMs` (it is then terminated).
int RunAndWait(std::string commandLine, unsigned long timeoutMs = 60000);
