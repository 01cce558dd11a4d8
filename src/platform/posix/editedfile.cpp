// The edited file on POSIX: a change that another program made to it since it was read
// or last saved is seen by its device, inode, size and its times of modification and
// change. Where those stamps cannot show a change (FAT, within the 2-second step of the
// file's last modification), the file counts as changed, so that Save asks.
#include <sys/stat.h>

#include "platform/posix/filelock.h"
#include "platform/textfile.h"

bool editedFileChanged() {
    const Place& edited = runLock().edited;
    struct stat standing {};
    return edited.directory >= 0 && standingAt(edited, standing) &&
           (edited.stampsBlind || !unchanged(standing, edited.read));
}

void acceptEditedFileChange() {
    Place& edited = runLock().edited;
    struct stat standing {};
    if (edited.directory >= 0 && standingAt(edited, standing)) {
        edited.read = standing;
        edited.stampsBlind = false;  // whatever stands there now may be overwritten
    }
}
