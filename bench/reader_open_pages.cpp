// Opens a PDF and lists its pages, nothing else: the reader's share of opening a file.
//
//   reader_open_pages FILE

#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: reader_open_pages FILE\n";
        return 2;
    }
    try {
        pdfparavel::TPDFAnalyst analyst;
        analyst.Open(argv[1]);
        pdfparavel::PageObjects pages;
        analyst.ListPages(&pages);
        std::cout << pages.size() << "\n";
    } catch (const pdfparavel::EPdfError& error) {
        std::cerr << error.Detail() << "\n";
        return 1;
    }
    return 0;
}
