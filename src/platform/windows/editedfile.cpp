// The edited file on Windows: a change made by another program while the editor runs
// is not looked for.
#include "platform/textfile.h"

bool editedFileChanged() { return false; }

void acceptEditedFileChange() {}
