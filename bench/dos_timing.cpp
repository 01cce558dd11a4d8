// PELBENCH.COM: the DOS program's reader and writer timed in DOS itself, against DOS's
// own COPY of the same file in the same session. It is built from the same objects as
// PELNOCFG.COM (the configuration code, the start-up, heap, files and run time of the
// DOS build); only the editor's screens and keys are left out, and this file takes the
// place of main().
//
// usage: PELBENCH [ROUNDS]   in a directory holding PELNO.INI
//
// Each round loads the file (the backup PELNOCFG.TMP written beside it, as in the
// editor; the file as it was given, kept in ORIGINAL.INI and put back before each round,
// untimed), saves it again, copies it line by line through the DOS build's text files
// into LINECOPY.INI (what the load's backup alone costs), and has COMMAND.COM copy it
// (COMMAND /C COPY PELNO.INI COPY.INI), then runs COMMAND.COM with an empty command
// (/C REM) to show what starting the shell alone takes. The times are read from the timer: the BIOS tick count at
// 0040:006C for the whole ticks, and the count of the programmable interval timer's
// channel 0 within the tick. Channel 0 is switched from its square-wave mode to the
// rate-generator mode for the run (same divisor, so the ticks come at the same 18.2 Hz),
// where the count falls by one for each of its 1,193,182 clocks a second; it goes back
// to the square wave at the end.
//
// The results go to TIMING.TXT, one "name value" line each; the times are in timer
// clocks. Besides the times: the heap's figures after a load (its size, what is free,
// the largest free block, where the last block in use ends, and the blocks the
// allocator's searches looked at during the load), the memory DOS gave the
// program, what the program keeps of it, and DOS's largest free block once the program
// has given the rest back (which it must, to start COMMAND.COM).
#include <cstdint>
#include <cstring>

#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/dos/allocator.h"
#include "platform/dos/bios.h"
#include "platform/dos/dosheap.h"
#include "platform/dos/filestage.h"
#include "platform/screen.h"
#include "platform/textfile.h"

extern "C" {
extern uint16_t dosPspSegment;
extern uint16_t dosStackTop;
}

// Where the stack pointer is kept while COMMAND.COM runs: DOS may return from an EXEC
// with any stack, so only the code segment can be trusted to hold it.
asm(R"(
    .code16
    .text
execSavedStackSegment:
    .word 0
execSavedStackPointer:
    .long 0
    .code16gcc
)");

namespace {

constexpr int DEFAULT_ROUNDS = 5;
constexpr int MOST_ROUNDS = 50;
constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t TICK_COUNT = 0x6C;
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_COMMAND = 0x43;
constexpr uint8_t PIT_LATCH_CHANNEL0 = 0x00;
constexpr uint8_t PIT_CHANNEL0_RATE = 0x34;    // channel 0, low then high byte, mode 2
constexpr uint8_t PIT_CHANNEL0_SQUARE = 0x36;  // the same, mode 3: what the BIOS sets
constexpr uint16_t PSP_MEMORY_TOP = 0x02;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_FCB1 = 0x5C;
constexpr uint16_t PSP_FCB2 = 0x6C;

void writePort(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

void setTimerMode(uint8_t command) {
    asm volatile("cli");
    writePort(PIT_COMMAND, command);
    writePort(PIT_CHANNEL0, 0);  // divisor 65536, as the BIOS has it
    writePort(PIT_CHANNEL0, 0);
    asm volatile("sti");
}

uint32_t biosTicks() {
    return peekFarWord(BIOS_DATA, TICK_COUNT) | static_cast<uint32_t>(peekFarWord(BIOS_DATA, TICK_COUNT + 2)) << 16;
}

// Timer clocks since midnight, modulo 2^32 (an hour of them): the ticks times 65536 and
// the clocks of the tick under way. A tick that ends while the two are read makes the
// tick count change between its two readings; then they are read again.
uint32_t timerClocks() {
    for (;;) {
        const uint32_t before = biosTicks();
        writePort(PIT_COMMAND, PIT_LATCH_CHANNEL0);
        const uint8_t low = readPort(PIT_CHANNEL0);
        const uint8_t high = readPort(PIT_CHANNEL0);
        const uint32_t after = biosTicks();
        if (before == after) {
            // The count starts at 65536 (read as 0) and falls to 1.
            const auto count = static_cast<uint16_t>(low | high << 8);
            return (after << 16) + static_cast<uint16_t>(0u - count);
        }
    }
}

// ---- Starting COMMAND.COM ----

struct ExecBlock {
    uint16_t environment;  // 0: a copy of ours
    uint16_t tailOffset;
    uint16_t tailSegment;
    uint16_t fcb1Offset;
    uint16_t fcb1Segment;
    uint16_t fcb2Offset;
    uint16_t fcb2Segment;
};

char shellPath[80] = "Z:\\COMMAND.COM";
ExecBlock execBlock;
char commandTail[128];

// COMSPEC from the environment, when it is there.
void findShell() {
    const uint16_t environment = peekFarWord(dosPspSegment, PSP_ENVIRONMENT);
    if (environment == 0) {
        return;
    }
    constexpr char NAME[] = "COMSPEC=";
    uint16_t at = 0;
    while (peekFarByte(environment, at) != 0 && at < 0x7F00) {
        bool matches = true;
        for (uint16_t i = 0; i + 1 < sizeof NAME; ++i) {
            if (peekFarByte(environment, static_cast<uint16_t>(at + i)) != static_cast<uint8_t>(NAME[i])) {
                matches = false;
                break;
            }
        }
        if (matches) {
            uint16_t length = 0;
            const auto value = static_cast<uint16_t>(at + sizeof NAME - 1);
            while (length + 1 < sizeof shellPath &&
                   peekFarByte(environment, static_cast<uint16_t>(value + length)) != 0) {
                shellPath[length] = static_cast<char>(peekFarByte(environment, static_cast<uint16_t>(value + length)));
                ++length;
            }
            shellPath[length] = '\0';
            return;
        }
        while (peekFarByte(environment, at) != 0) {
            ++at;
        }
        ++at;
    }
}

// Runs COMMAND.COM with the arguments given (" /C ..."). False when DOS cannot start it.
bool runShell(const char* arguments) {
    const auto length = static_cast<uint8_t>(std::strlen(arguments));
    commandTail[0] = static_cast<char>(length);
    std::memcpy(commandTail + 1, arguments, length);
    commandTail[length + 1] = '\r';
    const uint16_t data = dataSegment();
    execBlock = ExecBlock{0,
                          static_cast<uint16_t>(reinterpret_cast<uintptr_t>(commandTail)),
                          data,
                          PSP_FCB1,
                          dosPspSegment,
                          PSP_FCB2,
                          dosPspSegment};
    uint8_t carry = 0;
    uint16_t ax = 0x4B00;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %%ss, %%cs:execSavedStackSegment\n\t"
        "movl %%esp, %%cs:execSavedStackPointer\n\t"
        "int $0x21\n\t"
        "cli\n\t"
        "movw %%cs:execSavedStackSegment, %%ss\n\t"
        "movl %%cs:execSavedStackPointer, %%esp\n\t"
        "sti\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "setc %0"
        : "=qm"(carry), "+a"(ax)
        : "b"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&execBlock))),
          "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shellPath)))
        : "memory", "cc", "ecx", "esi", "edi");
    return carry == 0;
}

// Gives DOS back the memory above the file stages (function 4Ah). The program keeps its
// PSP, its code, the data segment as the start-up sized it and the stages above it, as
// PELNOCFG.COM uses them.
uint16_t keptParagraphs() {
    return static_cast<uint16_t>(dataSegment() - dosPspSegment + (dosStackTop + 15u) / 16u + fileStageParagraphs());
}

bool shrinkMemory() {
    uint8_t carry = 0;
    uint16_t ax = 0x4A00;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es\n\tsetc %0"
                 : "=qm"(carry), "+a"(ax)
                 : "b"(keptParagraphs()), "r"(dosPspSegment)
                 : "memory", "cc");
    return carry == 0;
}

// DOS's largest free block, in paragraphs (function 48h asked for more than there is).
uint16_t largestDosBlock() {
    DosRegisters r{0x4800, 0xFFFF, 0, 0, 0, false};
    callDos(r);
    return r.bx;
}

// ---- The results ----

struct Timings {
    uint32_t load[MOST_ROUNDS];
    uint32_t save[MOST_ROUNDS];
    uint32_t lineCopy[MOST_ROUNDS];
    uint32_t bound[MOST_ROUNDS];
    uint32_t copy[MOST_ROUNDS];
    uint32_t shell[MOST_ROUNDS];
};

// The file copied line by line, as the reader reads it and writes its backup.
bool copyLines(const char* from, const char* to) {
    TextFile* in = openTextFile(from, "r");
    if (in == nullptr) {
        return false;
    }
    TextFile* out = openTextFile(to, "w");
    if (out == nullptr) {
        closeTextFile(in);
        return false;
    }
    char line[80];
    int length = 0;
    while ((length = readTextChars(in, line, sizeof line)) > 0) {
        writeTextChars(out, line, static_cast<std::size_t>(length));
    }
    const bool read = !textFileError(in);
    closeTextFile(in);
    return closeTextFile(out) && read;
}

// The file's bytes read through DOS in the calls the text files make (32 KB into the
// first file stage, which no file holds now; 2 KB into the heap without stages) and moved
// once into a block of the heap: the least any load or save does with them, the bound of
// the timings.
bool moveBytesOnce(const char* path) {
    constexpr uint16_t BLOCK = 2048;
    constexpr uint16_t MOST_STAGE_PARAGRAPHS = 0x800;
    const uint16_t stageParagraphs =
        fileStageParagraphs() < MOST_STAGE_PARAGRAPHS ? fileStageParagraphs() : MOST_STAGE_PARAGRAPHS;
    const auto stage = static_cast<uint16_t>(dataSegment() + (dosStackTop + 15u) / 16u);
    const uint16_t readBytes = stageParagraphs != 0 ? static_cast<uint16_t>(stageParagraphs * 16u) : BLOCK;
    auto* block = new char[2 * BLOCK];
    DosRegisters open{0x3D00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)), 0, false};
    callDos(open);
    bool read = !open.carry && block != nullptr;
    while (read) {
        DosRegisters r{0x3F00, open.ax, readBytes, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(block)), 0, false};
        if (stageParagraphs != 0) {
            r.dx = 0;
            callDosOnFar(r, stage);
        } else {
            callDos(r);
        }
        read = !r.carry;
        if (!read || r.ax == 0) {
            break;
        }
        if (stageParagraphs == 0) {
            std::memcpy(block + BLOCK, block, r.ax);
            continue;
        }
        for (uint16_t at = 0; at < r.ax; at = static_cast<uint16_t>(at + BLOCK)) {
            copyFromFar(block, stage, at, r.ax - at < BLOCK ? static_cast<uint16_t>(r.ax - at) : BLOCK);
        }
    }
    if (!open.carry) {
        DosRegisters close{0x3E00, open.ax, 0, 0, 0, false};
        callDos(close);
    }
    delete[] block;
    return read;
}

// Copies the file at from byte for byte to a new file at to, through the first file
// stage (or a block of the heap without stages). False when a call fails.
bool copyBytes(const char* from, const char* to) {
    constexpr uint16_t BLOCK = 2048;
    const uint16_t stageParagraphs = fileStageParagraphs() < 0x800 ? fileStageParagraphs() : 0x800;
    const auto stage = static_cast<uint16_t>(dataSegment() + (dosStackTop + 15u) / 16u);
    const uint16_t blockBytes = stageParagraphs != 0 ? static_cast<uint16_t>(stageParagraphs * 16u) : BLOCK;
    auto* block = new char[BLOCK];
    DosRegisters in{0x3D00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(from)), 0, false};
    callDos(in);
    DosRegisters out{0x3C00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(to)), 0, false};
    callDos(out);
    bool copied = !in.carry && !out.carry && block != nullptr;
    while (copied) {
        const auto near = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(block));
        DosRegisters r{0x3F00, in.ax, blockBytes, stageParagraphs != 0 ? uint16_t{0} : near, 0, false};
        stageParagraphs != 0 ? callDosOnFar(r, stage) : callDos(r);
        if (r.carry || r.ax == 0) {
            copied = !r.carry;
            break;
        }
        DosRegisters w{0x4000, out.ax, r.ax, stageParagraphs != 0 ? uint16_t{0} : near, 0, false};
        stageParagraphs != 0 ? callDosOnFar(w, stage) : callDos(w);
        copied = !w.carry && w.ax == r.ax;
    }
    for (const DosRegisters* opened : {&in, &out}) {
        if (!opened->carry) {
            DosRegisters close{0x3E00, opened->ax, 0, 0, 0, false};
            callDos(close);
        }
    }
    delete[] block;
    return copied;
}

Timings timings;

void printList(TextFile* out, const char* name, const uint32_t* values, int rounds) {
    printText(out, "%s", name);
    for (int i = 0; i < rounds; ++i) {
        printText(out, " %lu", static_cast<unsigned long>(values[i]));
    }
    printText(out, "\n");
}

int parseRounds(int argc, char** argv) {
    if (argc < 2) {
        return DEFAULT_ROUNDS;
    }
    int rounds = 0;
    for (const char* p = argv[1]; *p >= '0' && *p <= '9'; ++p) {
        rounds = rounds * 10 + (*p - '0');
    }
    return rounds < 1 ? 1 : rounds > MOST_ROUNDS ? MOST_ROUNDS : rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = parseRounds(argc, argv);
    const uint16_t givenParagraphs = static_cast<uint16_t>(peekFarWord(dosPspSegment, PSP_MEMORY_TOP) - dosPspSegment);
    const char* failure = nullptr;
    uint16_t dosFree = 0;
    if (!shrinkMemory()) {
        failure = "shrink";
    } else {
        dosFree = largestDosBlock();
    }
    findShell();
    if (!copyBytes("PELNO.INI", "ORIGINAL.INI")) {
        failure = "keep";
    }
    DosHeapFigures loaded{};
    std::size_t visited = 0;
    uint16_t profiles = 0;
    setTimerMode(PIT_CHANNEL0_RATE);
    for (int round = 0; round < rounds && failure == nullptr; ++round) {
        // Each round loads the file as it was given: the save wrote the editor's form.
        if (round > 0 && !copyBytes("ORIGINAL.INI", "PELNO.INI")) {
            failure = "restore";
            break;
        }
        resetScreen();
        const std::size_t visitedBefore = arenaVisits;
        uint32_t start = timerClocks();
        Configuration* configuration = loadConfiguration();
        timings.load[round] = timerClocks() - start;
        if (configuration == nullptr) {
            failure = "load";
            break;
        }
        profiles = configuration->profileCount;
        loaded = dosHeapFigures();
        visited = arenaVisits - visitedBefore;
        start = timerClocks();
        const int saved = saveConfiguration(configuration);
        timings.save[round] = timerClocks() - start;
        freeConfiguration(configuration);
        if (saved != 1) {
            failure = "save";
            break;
        }
        start = timerClocks();
        const bool lines = copyLines("PELNO.INI", "LINECOPY.INI");
        timings.lineCopy[round] = timerClocks() - start;
        if (!lines) {
            failure = "line copy";
            break;
        }
        start = timerClocks();
        const bool moved = moveBytesOnce("PELNO.INI");
        timings.bound[round] = timerClocks() - start;
        if (!moved) {
            failure = "bound";
            break;
        }
        start = timerClocks();
        const bool copied = runShell(" /C COPY PELNO.INI COPY.INI");
        timings.copy[round] = timerClocks() - start;
        start = timerClocks();
        const bool started = runShell(" /C REM");
        timings.shell[round] = timerClocks() - start;
        if (!copied || !started) {
            failure = "exec";
        }
    }
    setTimerMode(PIT_CHANNEL0_SQUARE);
    const DosHeapFigures empty = dosHeapFigures();

    TextFile* out = openTextFile("TIMING.TXT", "w");
    if (out == nullptr) {
        return 1;
    }
    printText(out, "clock_hz 1193182\nrounds %d\n", rounds);
    if (failure != nullptr) {
        printText(out, "failed %s\n", failure);
    }
    printList(out, "load", timings.load, rounds);
    printList(out, "save", timings.save, rounds);
    printList(out, "line_copy", timings.lineCopy, rounds);
    printList(out, "bound", timings.bound, rounds);
    printList(out, "copy", timings.copy, rounds);
    printList(out, "shell", timings.shell, rounds);
    printText(out, "profiles %u\n", profiles);
    printText(out, "heap_size %u\nheap_free %u\nheap_largest %u\nheap_used_end %u\nheap_free_empty %u\n",
              static_cast<unsigned>(loaded.size), static_cast<unsigned>(loaded.freeBytes),
              static_cast<unsigned>(loaded.largestFree), static_cast<unsigned>(loaded.usedEnd),
              static_cast<unsigned>(empty.freeBytes));
    printText(out, "heap_visited %lu\n", static_cast<unsigned long>(visited));
    printText(out,
              "stack_top %u\ngiven_paragraphs %u\nkept_paragraphs %u\nstage_paragraphs %u\ndos_free_paragraphs %u\n",
              dosStackTop, givenParagraphs, keptParagraphs(), fileStageParagraphs(), dosFree);
    return closeTextFile(out) && failure == nullptr ? 0 : 1;
}
