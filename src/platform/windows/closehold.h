// The Windows side of holding termination off during a save: a console window closed
// (or a logoff or shutdown) in the middle of rewriting a file waits here until the
// file is complete.
#pragma once

// True while holdTerminationSignals is in force.
bool terminationHeld();
