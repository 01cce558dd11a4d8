#include "platform/hosted/cardplaces.h"

#include "platform/cardsearch.h"
#include "platform/commandline.h"
#include "platform/screen.h"

void printCardsFound() {
    consolePrint("\r\n\r\nError: Config File found on several cards:\r\n");
    for (int card = 0; foundCardPath(card) != nullptr; ++card) {
        consolePrint("  %s\r\n", foundCardPath(card));
    }
    consolePrint("Name the one to edit on the command line:\r\n%s FILE\r\n", COMMAND_NAME);
}

void printCardPlacesLookedIn() {
    if (cardPlaceCount() > 0) {
        consolePrint("No card holds %s (any case) in:\r\n", CARD_FILE_PATH);
        for (int place = 0; place < cardPlaceCount(); ++place) {
            consolePrint("  %s\r\n", cardPlace(place));
        }
    } else if (mediaFolderCount() > 0) {
        consolePrint("No medium mounted under:\r\n");
        for (int folder = 0; folder < mediaFolderCount(); ++folder) {
            consolePrint("  %s\r\n", mediaFolder(folder));
        }
    }
}
