#include "platform/hosted/cardplaces.h"

#include "platform/cardsearch.h"
#include "platform/commandline.h"
#include "platform/screen.h"

void printCardsFound() {
    consolePrint("\r\n\r\nError: Config File found on several cards:\r\n");
    for (int card = 0; foundCardPath(card) != nullptr; ++card) {
        consolePrint("  ");
        consoleWriteName(foundCardPath(card));
        consolePrint("\r\n");
    }
    consolePrint("Name the one to edit on the command line:\r\n%s FILE\r\n", COMMAND_NAME);
}

void printCardPlacesLookedIn() {
    if (cardPlaceCount() > 0) {
        consolePrint("No card holds %s (any case) in:\r\n", CARD_FILE_PATH);
        for (int place = 0; place < cardPlaceCount(); ++place) {
            consolePrint("  ");
            consoleWriteName(cardPlace(place));
            consolePrint("\r\n");
        }
    } else if (mediaFolderCount() > 0) {
        consolePrint("No medium mounted under:\r\n");
        for (int folder = 0; folder < mediaFolderCount(); ++folder) {
            consolePrint("  ");
            consoleWriteName(mediaFolder(folder));
            consolePrint("\r\n");
        }
    }
}
