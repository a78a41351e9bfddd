#pragma once

// Builds test PDFs byte-exactly from readable templates, so that a broken variant
// is a one-line change. Placeholders:
//   {{obj N G}}      "N G obj", and the object's offset is recorded here
//   {{xref}}         a cross-reference section for the objects recorded since the last
//                    one (object 0 as the free head in the first), entries "... n \n" (20 bytes)
//   {{xref crlf}}    the same with entries ending "\r\n"; {{xref lf}} with a lone "\n" (19 bytes)
//   {{xref cr}}      entries ending with a lone "\r" (19 bytes); {{xref spacecr}} with " \r"
//   {{section}}      records a section written by hand from here on (for {{startxref}} and {{prev}})
//   {{entry N}}      the 20-byte in-use entry of object N ("0000000123 00000 n \n"), for hand-written sections
//   {{free N}}       marks object N free in the next section (entry "0000000000 65535 f")
//   {{startxref}}    "startxref\n" and the offset of the last section
//   {{prev}}         the offset of the section before the last one written
//   {{offset N}}     the decimal offset of object N
//   {{xrefat K}}     the offset of section K (0 = first written)
//   {{len TEXT}}     the decimal length of TEXT (for stream /Length values)
//   {{objstm N}} ... {{endobjstm| EXTRA}}   an uncompressed object stream N; between the two,
//                    {{member K}} starts member K; EXTRA (e.g. " /Extends 7 0 R") goes into its dictionary;
//                    {{endobjstm flate}} compresses it
//   {{xrefstream N W0 W1 W2 PREDICTOR [hidden]| EXTRA}}  a cross-reference stream object N listing
//                    the objects and members since the last section and itself, with the widths,
//                    an explicit /Index of its runs, /Prev to the last section, EXTRA in the dictionary;
//                    PREDICTOR none (no filter), or Flate with sub, up, average, paeth (PNG) or tiff;
//                    "hidden": a hybrid's stream of members only, listed by the {{xref}} table after it

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel::testing {

class PdfTemplate {
public:
    // Expands the template; throws std::invalid_argument on a malformed placeholder.
    static std::string Build(std::string_view text);
};

// A small complete document: catalog 1, page tree 2, pages 3.., information object
// `infoBody` (a dictionary text) when not empty, and `catalogExtra` entries in the catalog.
std::string MinimalPdf(std::string_view infoBody = "<< /Title (Test) >>", std::string_view catalogExtra = "",
                       int pages = 1, std::string_view version = "1.4");

// A one-page document whose title ("Old title") stands in its information dictionary and in an
// uncompressed XMP packet, so that a save blanks bytes of both inside the old content.
std::string DocumentWithMetadata();

// A folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const;
    // Writes bytes into a file of this folder and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);

// The names in a folder, to see what a run left there.
std::set<std::string> FolderEntries(const std::string& folder);

// A folder in which no file can be created, even by root, until destroyed.
class SealedFolder {
public:
    explicit SealedFolder(const std::string& path);
    ~SealedFolder();
    SealedFolder(const SealedFolder&) = delete;
    SealedFolder& operator=(const SealedFolder&) = delete;
    bool Sealed() const { return sealed_; }

private:
    std::string path_;
    bool sealed_ = false;
};

// zlib's compress2 at level 9: the data of a /FlateDecode stream.
std::string Deflate(std::string_view data);

// A readable case name made fit for a parameterised test's name.
std::string TestName(std::string_view name);

// Runs a shell command, returning its exit status and standard output.
struct CommandResult {
    int Status = -1;
    std::string Output;
};
CommandResult RunCommand(const std::string& command);
// The text as one word of a shell command, whatever it holds.
std::string Quote(std::string_view text);
// Whether a program is on the PATH. A tool that make deps installs is required, so a test
// asserts it, ASSERT_TRUE(ToolAvailable("qpdf")), and fails naming it where it is missing; a
// test never skips or leaves a check out for one (docs/DEVELOPING.md, "Tests").
bool ToolAvailable(const std::string& tool);

}  // namespace pdfparavel::testing
