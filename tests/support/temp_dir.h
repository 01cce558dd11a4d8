// Each test that touches files runs in a fresh temporary directory, which becomes the
// current directory for the length of the test (the program reads and writes there).
#pragma once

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

// The contents of a file under tests/fixtures.
std::string readFixture(const std::string& name);
