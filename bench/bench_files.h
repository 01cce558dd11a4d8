// What the file benchmarks share: generated pelno.ini texts, scratch directories, and
// the plain stdio baselines that the reader and the writer are measured against.
#pragma once

#include <string>
#include <vector>

// Profiles of 19 lines each (the header and all 18 keys) and the empty line behind
// them, in the writer's form with CR LF line ends. The first profile is "default".
std::string generatedIniText(int profiles);

// The same profiles as another editor leaves them: every line ended by LF alone, every
// key in small letters, and a comment line before each section's header.
std::string otherEditorsText(const std::string& iniText);

// The text split into its lines, each with its CR LF.
std::vector<std::string> splitLines(const std::string& text);

// A fresh directory under base (made with mkdtemp, or its like on Windows), removed
// with everything in it when the value goes away. The process changes into it while it
// lives.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& base);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Writes bytes to a file, durably.
void writeWholeFile(const std::string& path, const std::string& bytes);

// Where the benchmarks put their files: $PELNOCFG_BENCH_DISK (default: $TMPDIR or
// /var/tmp, a real disk on most systems) and $PELNOCFG_BENCH_RAM (default: /dev/shm).
// On Windows the disk's default is %TEMP%, and there is no file system in memory
// unless $PELNOCFG_BENCH_RAM names one (under wine, Z:/dev/shm): ramBase() is empty.
std::string diskBase();
std::string ramBase();

// The baseline of a load: the file copied line by line with fgets and fputs into a
// second file, made durable with fsync (FlushFileBuffers on Windows) as the backup is.
void stdioLineCopy(const char* from, const char* to);

// The baseline of a save: the lines written with one fputs each into a file that
// already exists (so that opening it truncates it, as the writer's delete frees the
// old file), made durable with fsync as the saved file is.
void stdioLineWrite(const std::vector<std::string>& lines, const char* to);

// The fastest of a list of durations: what the work itself takes, since whatever else
// runs on the machine only ever adds time.
double fastest(const std::vector<double>& values);
