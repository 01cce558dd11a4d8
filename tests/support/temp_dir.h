// Each test that touches files runs in a fresh temporary directory, which becomes the
// current directory for the length of the test (the program reads and writes there).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file in the directory.
    void write(const std::string& name, const std::string& bytes) const;
    // The whole file, or "<missing>" when it does not exist.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Polls until the file in dir holds a whole line (a program run in a terminal writes
// its exit status or its process id there); false after the timeout.
bool waitForFile(const TempDir& dir, const std::string& name,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The contents of a file under tests/fixtures.
std::string readFixture(const std::string& name);
