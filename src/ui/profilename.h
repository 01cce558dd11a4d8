// The check of a profile name typed by the user.
#pragma once

// Accepts names made of letters, digits and "_" and turns their capitals into lower
// case in place: 1 for a valid name. An empty name, or one holding any other character
// (a blank, punctuation, a code above 127), answers 0; the letters before the first
// bad character are already lower-cased then. The length is the prompt's business.
int validateProfileName(char* name);
