// The stages of the DOS build's text files: far buffers in the memory above the data
// segment, which the program owns from its start (DOS gives a .COM all it has, and the
// program never gives it back). A file with a stage reads and writes DOS in calls of a
// stage's size; DOS takes about as long for one large call as for one small one.
#pragma once

#include <cstdint>

// The room the stages may take: from the first paragraph above the data segment
// (firstSegment) up to the end of the program's memory (memoryTop). Called once, by the
// start-up, before any file is opened.
void startFileStages(uint16_t firstSegment, uint16_t memoryTop);

// The paragraphs above the data segment that the stages take: what a program that gives
// memory back to DOS must keep.
uint16_t fileStageParagraphs();
