// pdfparavel: the document properties of a PDF file in a window.

#include "app/gui/Program.h"

int main(int argc, char** argv)
{
    return pdfparavel::RunProgram(argc, argv);
}
