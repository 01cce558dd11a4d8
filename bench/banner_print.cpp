// The start-up baseline: a program that only prints the editor's banner text, as the
// editor shows it, and waits for a key like the editor does.
#include <unistd.h>

#include <cstdio>

int main() {
    std::fputs(
        "Pelno Configuration Utility 1.05\r\n(c) 2026 the pelnocfg authors\r\n"
        "\r\nWARNING:\r\nThis Program is still in beta\r\nstate and may contain errors.\r\nIt is recommended to "
        "backup\r\nyour files before using this\r\nprogram.\r\n\r\n[ENTER ] Run PelnoCfg\r\n[ESCAPE] Exit\r\n",
        stdout);
    std::fflush(stdout);
    char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
}
