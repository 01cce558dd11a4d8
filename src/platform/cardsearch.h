// The device's card on a PC: every mounted medium that holds DATA/PELNO/PELNO.INI, each
// part of that path in any letter case (as FAT stores it). Looked for only when the
// usual places hold no INI file; the DOS build has no media to look through and finds
// none.
#pragma once

// Searches the mounted media and answers how many hold the file (0 when none).
int findCards();
// The full path of the file on the index-th card found by the last search, in the
// form the file functions take; valid until the next search.
const char* foundCardPath(int index);

// The messages of the search, which print nothing where there is none (DOS). When the
// last search found the file on more than one card: each card's path, and how to name
// the one to edit.
void printCardsFound();
// After the message of a file not found: where the last search looked (each place that
// could have held a card, or the folders no medium is mounted under).
void printCardPlacesLookedIn();
