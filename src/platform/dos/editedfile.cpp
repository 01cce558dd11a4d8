// The edited file on DOS: one program runs at a time, so nothing else changes the file
// while the editor runs.
#include "platform/textfile.h"

bool editedFileChanged() { return false; }

void acceptEditedFileChange() {}
