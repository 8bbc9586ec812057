#pragma once
// The entry names of the embedded archive, read from its central directory in memory.
#include <vector>

#include "draw/text.h"

// Every entry's name in directory order, as the extraction forms it below the target folder
// ("/" turned into "\"). Empty when the directory cannot be read.
std::vector<Text> PayloadEntryNames();

// The names of a ZIP archive held in `archive`, the same way.
std::vector<Text> ZipEntryNames(ByteView archive);
