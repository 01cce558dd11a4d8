// DOS keeps its two places: the device's own DOS has no other media to look through.
#include "platform/cardsearch.h"

int findCards() { return 0; }

const char* foundCardPath(int /*index*/) { return nullptr; }

int cardPlaceCount() { return 0; }

const char* cardPlace(int /*index*/) { return nullptr; }

int mediaFolderCount() { return 0; }

const char* mediaFolder(int /*index*/) { return nullptr; }

const char* const CARD_FILE_PATH = nullptr;
