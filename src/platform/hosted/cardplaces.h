// What the last card search looked through, which each PC backend's search keeps for
// the messages of cardsearch.h, printed here for Linux and Windows alike; valid until
// the next search.
#pragma once

// The places that could have held a card (each medium's mount point, each drive's
// root), in the order looked in.
int cardPlaceCount();
const char* cardPlace(int index);
// The folders that media are mounted under, named when none was mounted there (0 where
// the places are drives).
int mediaFolderCount();
const char* mediaFolder(int index);
// The card's file as the system writes a path: "DATA/PELNO/PELNO.INI".
extern const char* const CARD_FILE_PATH;
