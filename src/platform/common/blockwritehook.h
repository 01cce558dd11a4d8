// The text files' test seam: a test that must stop a save at a known point (between two
// blocks of a file being written) sets a function here, which the block write calls
// each time a block has gone to the system. Unset, it costs the block write one test.
#pragma once

namespace blockwritehook {

using BlockWritten = void (*)(void* context);

inline BlockWritten blockWritten = nullptr;
inline void* context = nullptr;

}  // namespace blockwritehook

// Called by the block write after each block it handed to the system.
inline void noteBlockWritten() {
    if (blockwritehook::blockWritten != nullptr) {
        blockwritehook::blockWritten(blockwritehook::context);
    }
}
