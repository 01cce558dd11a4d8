// DOS error codes and their texts: what errno holds in the DOS build.
#pragma once

inline constexpr int DOS_ERROR_NOT_ENOUGH_MEMORY = 0x08;
// A write that DOS took only in part: the disk is full.
inline constexpr int DOS_ERROR_DISK_FULL = 0x27;
// Not a code of DOS's own: a file could not be created because its directory has no free
// entry (DOS says "access denied" or "no more files").
inline constexpr int DOS_ERROR_DIRECTORY_FULL = 0x100;

// The text for a DOS error code; a general text for codes it does not know.
const char* dosErrorText(int code);
