// The edited file on POSIX: a change that another program made to it since it was read
// or last saved is seen by its device, inode, size and time of change.
#include <sys/stat.h>

#include "platform/posix/filelock.h"
#include "platform/textfile.h"

bool editedFileChanged() {
    const Place& edited = runLock().edited;
    struct stat standing {};
    return edited.directory >= 0 && standingAt(edited, standing) && !unchanged(standing, edited.read);
}

void acceptEditedFileChange() {
    Place& edited = runLock().edited;
    struct stat standing {};
    if (edited.directory >= 0 && standingAt(edited, standing)) {
        edited.read = standing;
    }
}
