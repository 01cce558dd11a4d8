// The last step of a save that cannot leave a file cut short: the new text is written
// and made durable in a file of its own beside the old one, then put in its place.
#pragma once

// Puts the complete file at newPath in the place of the file at path in one step:
// afterwards path names either the new file or, on failure, the old one unchanged (and
// newPath is still there). A read-only file at path is not replaced. True when
// done; false on failure with the last error saying why.
bool replaceFileWith(const char* newPath, const char* path);
