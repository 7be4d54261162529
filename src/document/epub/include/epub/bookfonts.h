#pragma once

// The serif that books are set in when they name no font of their own ("EB Garamond", upright
// and italic), from the program's resources (the shell's, under ":/fonts/"). Only a book's layout asks for it, so it joins the
// application's font database when the first book is opened, imported or given its cover,
// not at start, where adding it would delay the first window.

// Adds the fonts once per process; every later call returns at once. Safe from any thread,
// as the books' own embedded fonts are added from their workers' threads.
void loadBookFonts();
