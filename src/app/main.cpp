// The program's entry on every build: the arguments as the platform hands them over,
// then the program.
#include "app/program.h"
#include "platform/commandline.h"

int main(int argc, char** argv) {
    takeProgramArguments(&argc, &argv);
    return runProgram(argc, argv);
}
