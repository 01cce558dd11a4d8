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

// What the last search looked through, for the message when it found nothing; valid
// until the next search. The places that could have held a card (each medium's mount
// point, each drive's root), in the order looked in:
int cardPlaceCount();
const char* cardPlace(int index);
// The folders that media are mounted under, which the message names when none was
// mounted there (0 where the places are drives, or where there is no search):
int mediaFolderCount();
const char* mediaFolder(int index);
// The card's file as the system writes a path, for the message: "DATA/PELNO/PELNO.INI"
// (nullptr where there is no search).
extern const char* const CARD_FILE_PATH;
