/*
 * Gives a test its own directory: the constructor creates it under the system's temporary path and
 * makes it current, and the destructor goes back to the previous directory and deletes it with its
 * contents. The current directory belongs to the whole process, so objects alive together must be
 * destroyed in reverse order of creation. The file helpers use binary streams, which keep CR, LF
 * and 0x1A bytes as they are.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
    // A name nobody else has: create_directory answers false when it exists already.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("pelnocfg-test-" + std::to_string(random() % 1000000000000));
        // A name already taken leaves path_ empty, which keeps the loop going.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("no temporary directory could be made");
    }
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Leave before deleting, since Windows does not remove a current directory. The error code
    // keeps both calls from throwing inside a destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

std::string readFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(FIXTURE_DIR) / name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
