// DOS keeps its two places: the device's own DOS has no other media to look through.
#include "platform/cardsearch.h"

int findCards() { return 0; }

const char* foundCardPath(int /*index*/) { return nullptr; }

void printCardsFound() {}

void printCardPlacesLookedIn() {}
