// Opens a PDF and saves it under a new name with a new title: the whole save as
// the program does it, for timing against a plain copy.

#include "model/PDFInfo.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "writer/PDFParavel.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_once IN OUT TITLE\n");
        return 2;
    }
    try {
        pdfparavel::TPDFAnalyst analyst;
        analyst.Open(argv[1]);
        pdfparavel::TPDFParavel writer;
        pdfparavel::TPDFDocInfo info;
        info.LoadFromAnalyst(&analyst, true);
        writer.DocInfo.Assign(info);
        writer.Changes = pdfparavel::TPDFChangeSet::Nothing();
        writer.Changes.Title = true;
        writer.DocInfo.Title = argv[3];
        writer.Save(analyst, argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
