// The memory benchmark's subject: loads pelno.ini in the directory given and ends, so
// that the benchmark can take the peak resident size of the run from the system.
#include <unistd.h>

#include <cstdio>

#include "config/configuration.h"
#include "config/reader.h"

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: pelnocfg_bench_rss DIRECTORY\n");
        return 2;
    }
    Configuration* configuration = loadConfiguration();
    const int loaded = configuration != nullptr ? 0 : 1;
    freeConfiguration(configuration);
    return loaded;
}
