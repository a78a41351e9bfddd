#pragma once

// The window program from start to end.

namespace pdfparavel {

// Starts the leak counter, the application and the windows, opens the file
// given on the command line (one optional argument), runs until the main window
// closes, and reports blocks the program left behind.
int RunProgram(int argc, char** argv);

}  // namespace pdfparavel
