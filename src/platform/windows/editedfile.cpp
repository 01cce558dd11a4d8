// The backup and the edited file on Windows: the backup is made as any file opened for
// writing; a change made by another program while the editor runs is not looked for.
#include "platform/textfile.h"

TextFile* openBackupFile(const char* path, const TextFile* /*source*/) { return openTextFile(path, "w"); }

bool editedFileChanged() { return false; }

void acceptEditedFileChange() {}
