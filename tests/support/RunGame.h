// Runs the game's own program (QUADRANT_BINARY, the build's executable) with a command line, as a
// player or a script would, and collects what it printed and its exit status.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace qd::test {

struct RunResult {
    int status;       // the exit status (-1 when the program did not exit normally)
    std::string out;  // standard output and standard error together
};

inline RunResult RunGame(const std::string& args) {
    const std::string cmd = std::string(QUADRANT_BINARY) + " " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return {-1, "cannot start " + cmd};
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        out.append(buf.data(), n);
    const int raw = pclose(pipe.release());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

}  // namespace qd::test
