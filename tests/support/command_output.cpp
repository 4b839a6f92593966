/*
 * Runs the command through popen and collects all of its standard output; the result is empty when
 * popen fails.
 */
#include "tests/support/command_output.h"

#include <cstdio>

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}
