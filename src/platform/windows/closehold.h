// The Windows side of holding termination off during a save: a console window closed
// (or a logoff or shutdown) in the middle of rewriting a file waits here until the
// file is complete.
#pragma once

// True while holdTerminationSignals is in force.
bool terminationHeld();

// Deletes the file deleteOnTermination names, if any (the backup while nothing has been
// written): a close of the console then leaves no copy behind, as "Don't Save" would not.
void removeFileOnTermination();
