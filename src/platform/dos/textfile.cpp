// Text files through DOS handles (interrupt 21h): the blocks of the text mode go to and
// from DOS through the file's stage, a far buffer many blocks long that one DOS call
// fills or empties, or as they are when the file has no stage. A replacement is written
// under a name of its own in the same directory and takes its real name only when it is
// closed complete, so an interrupted save never leaves half a file under that name; any
// other file is written under its own name, which needs no directory entry but its own.
#include "platform/textfile.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/common/textblock.h"
#include "platform/dos/bios.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosname.h"
#include "platform/dos/filestage.h"
#include "platform/heap.h"

namespace {

// The blocks a file takes from or hands to DOS: small, as they come out of the one data
// segment's heap, where the loaded profiles live.
constexpr std::size_t DOS_READ_BLOCK = 2048;
constexpr std::size_t DOS_WRITE_BLOCK = 2048;
static_assert(DOS_WRITE_BLOCK >= TEXT_ROOM_MOST);
constexpr std::size_t PATH_BYTES = 128;
constexpr char WRITING_NAME[] = "PELNOCFG.$$$";
constexpr int DOS_FILE_NOT_FOUND = 0x02;
constexpr int DOS_ACCESS_DENIED = 0x05;
constexpr int DOS_INVALID_FUNCTION = 0x01;
constexpr int DOS_PATH_NOT_FOUND = 0x03;
constexpr int DOS_NO_MORE_FILES = 0x12;
constexpr uint16_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint16_t ATTRIBUTE_DIRECTORY = 0x10;

// The stages: at most two files are open at once (the file read and its backup during a
// load, the replacement during a save). DOS takes about 0.6 ms for a read or write call of
// 2 KB or more in DOSBox whatever its size, so a file of 130 KB costs 4 calls in place of
// 64.
constexpr uint16_t STAGE_BYTES = 0x8000;
constexpr uint16_t STAGE_PARAGRAPHS = STAGE_BYTES / 16;
constexpr uint8_t STAGE_COUNT = 2;
constexpr uint8_t NO_STAGE = 0xFF;

// Reading: the bytes from next to filled are not handed out yet. Writing: the first
// filled bytes wait to be written.
struct Stage {
    uint16_t segment;
    uint16_t next;
    uint16_t filled;
    bool taken;
};

Stage stages[STAGE_COUNT];
uint8_t stageCount = 0;  // the stages that fit in the program's memory

uint8_t takeStage() {
    for (uint8_t index = 0; index < stageCount; ++index) {
        if (!stages[index].taken) {
            stages[index].taken = true;
            stages[index].next = 0;
            stages[index].filled = 0;
            return index;
        }
    }
    return NO_STAGE;
}

bool failed(DosRegisters& r) {
    if (r.carry) {
        errno = r.ax;
        return true;
    }
    return false;
}

// The file's attributes (43h, get). False with errno set when there is no such file.
bool attributesOf(const char* path, uint16_t* attributes) {
    DosRegisters r{0x4300, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)), 0, false};
    callDos(r);
    if (failed(r)) {
        return false;
    }
    *attributes = r.cx;
    return true;
}

bool deletePath(const char* path) {
    DosRegisters r{0x4100, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)), 0, false};
    callDos(r);
    return !failed(r);
}

// The DOS version (30h), major number high, minor low, asked once. DOS 1 answers 0.
uint16_t dosVersion() {
    static uint16_t version = 0;
    if (version == 0) {
        DosRegisters r{0x3000, 0, 0, 0, 0, false};
        callDos(r);
        version = static_cast<uint16_t>(((r.ax & 0xFF) << 8) | (r.ax >> 8));
    }
    return version;
}

constexpr uint16_t DOS_3 = 0x0300;
constexpr uint16_t DOS_3_30 = 0x031E;

// The canonical name of path (60h, TRUENAME, DOS 3): drive, full directory, upper case,
// as DOS itself resolves it, into PATH_BYTES bytes at out. False with errno set when DOS
// cannot resolve it.
bool trueName(const char* path, char* out) {
    uint16_t ax = 0x6000;
    auto si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path));
    auto di = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(out));
    uint8_t carry = 0;
    asm volatile("clc\n\tint $0x21\n\tsetc %0" : "=qm"(carry), "+a"(ax), "+S"(si), "+D"(di) : : "memory", "cc");
    if (carry != 0) {
        errno = ax;
        return false;
    }
    return true;
}

// The full name of path put together here, for a DOS without TRUENAME: its drive (19h
// gives the current one) and, for a name not from the root, that drive's current
// directory (47h). False with errno set when the name cannot be told.
bool fullName(const char* path, char* out) {
    DosRegisters current{0x1900, 0, 0, 0, 0, false};
    callDos(current);
    const char drive = driveOfPath(path, static_cast<char>('A' + (current.ax & 0xFF)));
    char directory[PATH_BYTES] = "";
    if (!pathFromRoot(path)) {
        // 47h: DL the drive (1 for A:), DS:SI 64 bytes for the path from the root.
        uint16_t ax = 0x4700;
        auto dx = static_cast<uint16_t>(drive - 'A' + 1);
        auto si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(directory));
        uint8_t carry = 0;
        asm volatile("clc\n\tint $0x21\n\tsetc %0" : "=qm"(carry), "+a"(ax), "+d"(dx), "+S"(si) : : "memory", "cc");
        if (carry != 0) {
            errno = ax;
            return false;
        }
    }
    if (!fullDosName(path, drive, directory, out, PATH_BYTES)) {
        errno = DOS_ERROR_NAME_UNTOLD;
        return false;
    }
    return true;
}

// The name DOS knows path by: TRUENAME's where DOS has it, else the one put together.
bool canonicalName(const char* path, char* out) {
    return dosVersion() >= DOS_3 ? trueName(path, out) : fullName(path, out);
}

// A create refused for a file that is not there, in a directory that is: what stops it
// is the directory, which has no free entry left. DOS says "access denied" then, others
// "no more files", and DOSBox "file not found".
void explainCreateFailure(const char* path) {
    const int refusal = errno;
    if (refusal != DOS_ACCESS_DENIED && refusal != DOS_NO_MORE_FILES && refusal != DOS_FILE_NOT_FOUND) {
        return;
    }
    uint16_t attributes = 0;
    errno = attributesOf(path, &attributes) || errno != DOS_FILE_NOT_FOUND ? refusal : DOS_ERROR_DIRECTORY_FULL;
}

// The name a file is written under: its directory, then WRITING_NAME.
bool writingPath(const char* path, char* out) {
    std::size_t directory = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            directory = i + 1;
        }
    }
    if (directory + sizeof WRITING_NAME > PATH_BYTES) {
        return false;
    }
    std::memcpy(out, path, directory);
    std::memcpy(out + directory, WRITING_NAME, sizeof WRITING_NAME);
    return true;
}

}  // namespace

void startFileStages(uint16_t firstSegment, uint16_t memoryTop) {
    const unsigned room = memoryTop > firstSegment ? memoryTop - firstSegment : 0U;
    const unsigned fit = room / STAGE_PARAGRAPHS;
    stageCount = static_cast<uint8_t>(fit < STAGE_COUNT ? fit : STAGE_COUNT);
    for (uint8_t index = 0; index < stageCount; ++index) {
        stages[index] = Stage{static_cast<uint16_t>(firstSegment + index * STAGE_PARAGRAPHS), 0, 0, false};
    }
}

uint16_t fileStageParagraphs() { return static_cast<uint16_t>(stageCount * STAGE_PARAGRAPHS); }

struct TextFile {
    uint16_t handle;
    bool replacing;  // written under its own name, to take the real one when complete
    uint8_t stage;   // its index in stages, or NO_STAGE: the blocks go to DOS as they are
    TextBlock text;
    // A replacement's names; only a replacement has them, and its block follows them.
    // Any other file's block (DOS_READ_BLOCK or DOS_WRITE_BLOCK bytes) starts where they
    // would: the files open while a load runs take that much less of the heap.
    char path[PATH_BYTES];     // the name the file has in the end
    char written[PATH_BYTES];  // the name it is written under
};

TextBlock& textBlockOf(TextFile* file) { return file->text; }
const TextBlock& textBlockOf(const TextFile* file) { return file->text; }

const int TEXT_OUT_OF_MEMORY = DOS_ERROR_NOT_ENOUGH_MEMORY;

namespace {

// One read (3Fh) or write (40h) of bytes at segment:offset. The count DOS moved, or -1
// with errno set.
long transfer(uint16_t function, const TextFile* file, uint16_t segment, uint16_t offset, std::size_t bytes) {
    DosRegisters r{function, file->handle, static_cast<uint16_t>(bytes), offset, 0, false};
    if (segment == 0) {
        callDos(r);
    } else {
        callDosOnFar(r, segment);
    }
    return failed(r) ? -1 : static_cast<long>(r.ax);
}

bool writeWhole(const TextFile* file, uint16_t segment, uint16_t offset, std::size_t length) {
    const long written = transfer(0x4000, file, segment, offset, length);
    if (written < 0) {
        return false;
    }
    if (static_cast<std::size_t>(written) != length) {
        errno = DOS_ERROR_DISK_FULL;
        return false;
    }
    return true;
}

uint16_t nearOffset(const char* bytes) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes)); }

// Writes out what waits in the file's stage; the bytes are dropped either way. A failure
// is the file's, as one of its block's writes would be.
bool flushStage(TextFile* file) {
    if (file->stage == NO_STAGE) {
        return true;
    }
    Stage& stage = stages[file->stage];
    const uint16_t length = stage.filled;
    stage.filled = 0;
    if (length == 0 || writeWhole(file, stage.segment, 0, length)) {
        return true;
    }
    TextBlock& block = file->text;
    if (!block.failed) {
        block.failed = true;
        block.error = errno;
    }
    return false;
}

// The block's bytes and then the stage's go to DOS.
bool writeOut(TextFile* file) { return flushTextBlock(file) && flushStage(file); }

}  // namespace

long readFileBlock(TextFile* file, char* bytes, std::size_t size) {
    if (file->stage == NO_STAGE) {
        return transfer(0x3F00, file, 0, nearOffset(bytes), size);
    }
    Stage& stage = stages[file->stage];
    if (stage.next == stage.filled) {
        const long got = transfer(0x3F00, file, stage.segment, 0, STAGE_BYTES);
        stage.next = 0;
        stage.filled = got > 0 ? static_cast<uint16_t>(got) : 0;
        if (got <= 0) {
            return got;
        }
    }
    const std::size_t left = stage.filled - stage.next;
    const auto count = static_cast<uint16_t>(size < left ? size : left);
    copyFromFar(bytes, stage.segment, stage.next, count);
    stage.next = static_cast<uint16_t>(stage.next + count);
    return count;
}

bool writeFileBlock(TextFile* file, const char* bytes, std::size_t length) {
    if (file->stage == NO_STAGE) {
        return writeWhole(file, 0, nearOffset(bytes), length);
    }
    Stage& stage = stages[file->stage];
    while (length > 0) {
        const std::size_t room = STAGE_BYTES - stage.filled;
        const auto count = static_cast<uint16_t>(length < room ? length : room);
        copyToFar(stage.segment, stage.filled, bytes, count);
        stage.filled = static_cast<uint16_t>(stage.filled + count);
        bytes += count;
        length -= count;
        if (stage.filled == STAGE_BYTES) {
            const uint16_t full = stage.filled;
            stage.filled = 0;
            if (!writeWhole(file, stage.segment, 0, full)) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// A new TextFile with its block behind it (behind its names for a replacement);
// nullptr with errno set without memory.
TextFile* newTextFile(bool writing, bool replacing) {
    const std::size_t blockBytes = writing ? DOS_WRITE_BLOCK : DOS_READ_BLOCK;
    const std::size_t head = replacing ? sizeof(TextFile) : offsetof(TextFile, path);
    void* memory = ::operator new(head + blockBytes, std::nothrow);
    if (memory == nullptr) {
        errno = DOS_ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // Not value-initialised: a file without names has no room for them.
    auto* file = new (memory) TextFile;
    file->handle = 0;
    file->replacing = false;
    file->stage = takeStage();
    startTextBlock(file->text, static_cast<char*>(memory) + head, blockBytes, writing, 0);
    return file;
}

void deleteTextFile(TextFile* file) {
    if (file->stage != NO_STAGE) {
        stages[file->stage].taken = false;
    }
    ::operator delete(file);
}

// Creates (3Ch, no attributes) or opens for reading (3D00h) the file at path.
bool openHandle(TextFile* file, const char* path, bool writing) {
    DosRegisters r{static_cast<uint16_t>(writing ? 0x3C00 : 0x3D00),         0, 0,
                   static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)), 0, false};
    callDos(r);
    if (failed(r)) {
        return false;
    }
    file->handle = r.ax;
    return true;
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode, bool* notRegular) {
    const bool writing = mode[0] == 'w';
    if (notRegular != nullptr) {
        *notRegular = false;
    }
    if (std::strlen(path) >= PATH_BYTES) {
        errno = DOS_PATH_NOT_FOUND;
        return nullptr;
    }
    TextFile* file = newTextFile(writing, false);
    if (file == nullptr) {
        return nullptr;
    }
    if (!openHandle(file, path, writing)) {
        if (writing) {
            explainCreateFailure(path);
        }
        deleteTextFile(file);
        return nullptr;
    }
    return file;
}

std::size_t backupHeapBytes() { return heapBlockBytes(offsetof(TextFile, path) + DOS_WRITE_BLOCK); }

// A second handle (45h) for handle 0, so that closing the file leaves the standard
// input open.
TextFile* openStandardInput() {
    TextFile* file = newTextFile(false, false);
    if (file == nullptr) {
        return nullptr;
    }
    DosRegisters r{0x4500, 0, 0, 0, 0, false};
    callDos(r);
    if (failed(r)) {
        deleteTextFile(file);
        return nullptr;
    }
    file->handle = r.ax;
    return file;
}

// The backup never empties the file being read, whatever spelling of its path names it
// (a directory before it, another case, a full path): the two canonical names are
// compared first, on the stack, as only this needs them. When either name cannot be
// told, nothing is created.
TextFile* openBackupFile(const char* path, const TextFile* /*source*/, const char* sourcePath) {
    char backupName[PATH_BYTES];
    char sourceName[PATH_BYTES];
    if (!canonicalName(path, backupName) || !canonicalName(sourcePath, sourceName)) {
        return nullptr;
    }
    if (std::strcmp(backupName, sourceName) == 0) {
        errno = DOS_ERROR_BACKUP_IS_SOURCE;
        return nullptr;
    }
    return openTextFile(path, "w");
}

bool syncTextFile(TextFile* file) {
    if (file->text.writing && !writeOut(file)) {
        return false;
    }
    // Commit file (68h, DOS 3.3). Before that, and where DOS does not know it, a second
    // handle of the file (45h) is closed: DOS writes the file's buffers and its directory
    // entry out then, as it does for the last close.
    if (dosVersion() >= DOS_3_30) {
        DosRegisters r{0x6800, file->handle, 0, 0, 0, false};
        callDos(r);
        if (!r.carry) {
            return true;
        }
        if (r.ax != DOS_INVALID_FUNCTION) {
            errno = r.ax;
            return false;
        }
    }
    DosRegisters duplicate{0x4500, file->handle, 0, 0, 0, false};
    callDos(duplicate);
    if (failed(duplicate)) {
        return false;
    }
    DosRegisters close{0x3E00, duplicate.ax, 0, 0, 0, false};
    callDos(close);
    return !failed(close);
}

namespace {

// The finished replacement takes its name: the old file goes first (56h will not
// replace a file), then the rename. False with errno set when it cannot.
bool placeReplacement(const TextFile* file) {
    if (!deletePath(file->path) && errno != DOS_FILE_NOT_FOUND) {
        return false;
    }
    DosRegisters rename{0x5600,
                        0,
                        0,
                        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(file->written)),
                        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(file->path)),
                        false};
    callDos(rename);
    return !failed(rename);
}

// Writes out what is buffered and closes; a replacement then takes its real name. True
// when done; false with *failure (REPLACE_WRITE_FAILED or REPLACE_NOT_PLACED) and errno
// saying why. A replacement that does not take its name is deleted.
bool finishFile(TextFile* file, ReplaceFailure* failure) {
    bool ok = !file->text.writing || writeOut(file);
    int savedErrno = errno;
    DosRegisters close{0x3E00, file->handle, 0, 0, 0, false};
    callDos(close);
    if (ok && failed(close)) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        *failure = REPLACE_WRITE_FAILED;
    }
    if (file->replacing) {
        if (ok && !placeReplacement(file)) {
            *failure = REPLACE_NOT_PLACED;
            ok = false;
            savedErrno = errno;
        }
        if (!ok) {
            deletePath(file->written);
        }
    }
    deleteTextFile(file);
    errno = savedErrno;
    return ok;
}

}  // namespace

bool closeTextFile(TextFile* file) {
    ReplaceFailure failure = REPLACE_WRITE_FAILED;
    return finishFile(file, &failure);
}

bool deleteFile(const char* path) { return deletePath(path); }

// DOS has no way to replace a file in one step: the new file is written under a name of
// its own and takes the old one's name when it is complete (the old one is deleted
// just before), so pelno.ini is never half written.
TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    uint16_t attributes = 0;
    if (!attributesOf(path, &attributes)) {
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    // DOS itself refuses to delete a read-only file.
    if ((attributes & (ATTRIBUTE_READ_ONLY | ATTRIBUTE_DIRECTORY)) != 0) {
        errno = DOS_ACCESS_DENIED;
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    *failure = REPLACE_NOT_CREATED;
    if (std::strlen(path) >= PATH_BYTES) {
        errno = DOS_PATH_NOT_FOUND;
        return nullptr;
    }
    TextFile* file = newTextFile(true, true);
    if (file == nullptr) {
        return nullptr;
    }
    std::strcpy(file->path, path);
    if (!writingPath(path, file->written)) {
        deleteTextFile(file);
        errno = DOS_PATH_NOT_FOUND;
        return nullptr;
    }
    if (!openHandle(file, file->written, true)) {
        explainCreateFailure(file->written);
        deleteTextFile(file);
        return nullptr;
    }
    file->replacing = true;
    return file;
}

bool commitReplacement(TextFile* file, ReplaceFailure* failure) {
    if (!syncTextFile(file)) {
        discardReplacement(file);
        *failure = REPLACE_WRITE_FAILED;
        return false;
    }
    return finishFile(file, failure);
}

void discardReplacement(TextFile* file) {
    const int savedErrno = errno;
    DosRegisters close{0x3E00, file->handle, 0, 0, 0, false};
    callDos(close);
    deletePath(file->written);
    deleteTextFile(file);
    errno = savedErrno;
}

// One program at a time runs on DOS: nobody else can be editing the file.
FileLock lockTextFile(TextFile* /*file*/, const char* /*path*/) { return FILE_LOCK_TAKEN; }

void releaseFileLock() {}
