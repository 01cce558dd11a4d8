// The memory benchmark's subject: loads pelno.ini in the directory given and prints the
// peak resident size of the process, in KiB, as the kernel counts it for this program
// alone (VmHWM; the rusage figure would include the process it was forked from).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/configuration.h"
#include "config/loadfile.h"

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: pelnocfg_bench_rss DIRECTORY\n");
        return 2;
    }
    Configuration* configuration = loadConfiguration();
    if (configuration == nullptr) {
        return 1;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%ld\n", std::strtol(line.c_str() + 6, nullptr, 10));
        }
    }
    freeConfiguration(configuration);
    return 0;
}
