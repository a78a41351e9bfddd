#pragma once

// Shared by the fuzz targets: turning fuzz input into a reader, and the rule that
// only the program's own errors may leave a target.

#include "reader/PDFAnalyst.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pdfparavel::fuzz {

// Opens the bytes as a file would be opened; false when the reader refused them.
bool OpenBytes(TPDFAnalyst& analyst, const uint8_t* data, size_t size);

// Saves the opened file to `output` with the title "fuzz", as the window's save would; false
// when the save refused it. A refused save, also one whose written file failed the read-back
// check, must leave no output behind: anything else aborts.
bool SaveWithNewTitle(TPDFAnalyst& analyst, const std::string& output);

// A folder of its own for one process, removed at exit.
const std::string& ScratchFolder();

}  // namespace pdfparavel::fuzz
