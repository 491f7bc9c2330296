#pragma once
// The loose-file index: the key of every file below the program's folder. Once built it is the
// only authority on which loose files exist for read opens and existence tests.
#include <set>
#include <string>

extern std::set<std::string> gLooseFileIndex;

// Fills gLooseFileIndex from the program's folder; the game's start-up calls it once.
void ScanLooseFiles();
