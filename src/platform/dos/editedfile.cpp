// The backup and the edited file on DOS. One program runs at a time, so nothing else
// changes the file while the editor runs; and a file opened for writing is written
// under a name of its own and takes its real name only when it is complete, so making
// the backup never empties the file being read.
#include "platform/textfile.h"

TextFile* openBackupFile(const char* path, const TextFile* /*source*/) { return openTextFile(path, "w"); }

bool editedFileChanged() { return false; }

void acceptEditedFileChange() {}
