// DOS error codes and their texts: what errno holds in the DOS build.
#pragma once

inline constexpr int DOS_ERROR_NOT_ENOUGH_MEMORY = 0x08;
// A write that DOS took only in part: the disk is full.
inline constexpr int DOS_ERROR_DISK_FULL = 0x27;
// Not a code of DOS's own: a file could not be created because its directory has no free
// entry (DOS says "access denied" or "no more files").
inline constexpr int DOS_ERROR_DIRECTORY_FULL = 0x100;
// Not a code of DOS's own: the backup's name is that of the file being read.
inline constexpr int DOS_ERROR_BACKUP_IS_SOURCE = 0x101;
// Not a code of DOS's own: a DOS without TRUENAME, and a name whose full form cannot be
// told for sure, so the backup cannot be told apart from the file being read.
inline constexpr int DOS_ERROR_NAME_UNTOLD = 0x102;

// The longest text of a DOS error code, its terminator included.
inline constexpr int DOS_ERROR_TEXT_SIZE = 48;

// The text for a DOS error code, copied to text (DOS_ERROR_TEXT_SIZE bytes); a general
// text for codes it does not know.
void dosErrorText(int code, char* text);
