/*
 * Runs captureScanCode on scripted bytes in both modes. Each test installs a ByteScript as the raw
 * byte source, captures, and checks the code; some also check how many bytes were taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/capture.h"
#include "platform/win32mode.h"
#include "support/test_sources.h"

namespace {

// Hands out the bytes one per call and counts the calls.
class ByteScript {
public:
    explicit ByteScript(std::vector<int> bytes) : bytes_(std::move(bytes)) {}
    std::function<int()> source() {
        // The source points back to this script, which must therefore outlive its use; -1 says
        // that no bytes are left.
        return [this] { return next_ < bytes_.size() ? bytes_[next_++] : -1; };
    }
    std::size_t taken() const { return next_; }

private:
    std::vector<int> bytes_;
    std::size_t next_ = 0;
};

class CaptureScanCode : public ::testing::Test {
protected:
    // Source and mode outlast a test, and the source would still refer to a script that is gone.
    void TearDown() override {
        setTestRawByteSource({});
        win32Mode = false;
    }
};

TEST_F(CaptureScanCode, TakesItsBytesFromTheTestSourceUnderTheModesRules) {
    for (const bool win32 : {false, true}) {
        win32Mode = win32;
        ByteScript script({0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8});
        setTestRawByteSource(script.source());
        EXPECT_EQ(captureScanCode(), win32 ? 0xE048 : 0xE02A);
        EXPECT_EQ(script.taken(), win32 ? 4u : 2u) << "no byte is asked for after the make code";
    }
}

TEST_F(CaptureScanCode, EachCaptureStartsAfresh) {
    ByteScript script({0xE0, 0x1E, 0x9E, 0x30});
    setTestRawByteSource(script.source());
    EXPECT_EQ(captureScanCode(), 0xE01E);
    EXPECT_EQ(captureScanCode(), 0x0030);  // the release is dropped, the mark does not carry over
}

TEST_F(CaptureScanCode, ASourceThatRunsDryEndsTheCaptureWithZero) {
    ByteScript script({0x9E, 0xE0});
    setTestRawByteSource(script.source());
    // 0x9E is dropped and 0xE0 only sets the mark, so the third request meets the end and the mark
    // is not answered.
    EXPECT_EQ(captureScanCode(), 0);
    EXPECT_EQ(script.taken(), 2u);
}

}  // namespace
