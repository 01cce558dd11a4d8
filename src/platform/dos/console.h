// The text screen in video memory: the screen model is shown there whenever the program
// is about to wait for a key, and at the end.
#pragma once

// Copies the model into video memory and puts the hardware cursor, its shape and
// position, where the model has them.
void presentScreen();
