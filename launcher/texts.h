// Texts the launcher builds at run time, in blocks of the support layer.
#pragma once

// A new block holding first then second and a NUL; a text that is null counts
// as the empty text. The caller owns the block.
char* JoinTexts(const char* first, const char* second);

// Stores a complete new text in LaunchPath, freeing the one it held.
void AssignLaunchPath(char* text);

// What a command receives for a text reference: the empty text for none.
const char* PassedOn(const char* text);
