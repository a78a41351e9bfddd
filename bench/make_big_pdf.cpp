// Writes a large classic-xref PDF for the benchmarks: N pages, each with its own small
// content stream, under a balanced page tree, and optionally a large uncompressed stream
// that pads the file to a given size.
//
//   make_big_pdf OUTPUT --pages N [--pad-mb M] [--fanout F]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// ParseOptions refuses pages below 1, fanout below 2 and negative padding, so Document relies on
// these ranges.
struct Options {
    std::string output;
    int pages = 20000;
    // Set from --pad-mb times 1024 * 1024; zero still writes object 5, as an empty stream.
    int64_t padBytes = 0;
    int fanout = 10;
};

// Object numbers: 1 catalog, 2 page-tree root, 3 font, 4 information, 5 padding; then the
// tree's nodes, pages and content streams.
class Document {
public:
    explicit Document(const Options& options) : options_(options) {}

    // Bodies are built first, so every number is known; the map then yields them in ascending
    // number order, and each offset is recorded just before its object is emitted, for the
    // cross-reference table. Object 5 never comes from the map: WritePadding writes it right after
    // object 4.
    void Write()
    {
        bodies_[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        bodies_[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
        bodies_[4] =
            "<< /Title (Benchmark document) /Author (make_big_pdf) /Producer (make_big_pdf) "
            "/CreationDate (D:20240101000000Z) >>";
        // Parent 0 marks the root, which covers pages 0 to pages - 1.
        Node(2, 0, options_.pages, 0);
        std::ofstream out(options_.output, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot create " + options_.output);
        // The second line is a comment of bytes above 127, so that tools treat the file as binary.
        Emit(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        for (const auto& [number, body] : bodies_) {
            if (number == 5)
                continue;
            offsets_[number] = position_;
            Emit(out, std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
            if (number == 4)
                WritePadding(out);
        }
        WriteXref(out);
        // A failed write sets the stream's state; the flush reports it before the file counts as
        // written.
        if (!out.flush())
            throw std::runtime_error("cannot write " + options_.output);
    }

private:
    // Numbers are handed out in call order from 6, so a node is numbered before its kids, and each
    // page just before its content stream.
    int NewNumber() { return next_++; }

    // A node covering pages [first, first + count).
    void Node(int number, int first, int count, int parent)
    {
        // Full subtrees of fanout^k pages, as balanced trees are built: leaves hold `fanout` pages.
        int chunk = 1;
        // With fanout 10: count 20000 gives chunk 10000 and two kids; count 10000 gives chunk 1000
        // and ten kids; count 10 or less keeps chunk 1, so the pages become direct kids. Since
        // chunk * fanout >= count, no node gets more than fanout kids; the 64-bit product keeps
        // the test from overflowing.
        while (static_cast<int64_t>(chunk) * options_.fanout < count)
            chunk *= options_.fanout;
        std::string kids;
        for (int start = first; start < first + count; start += chunk) {
            // The last kid takes the rest: 25 pages under chunk 10 give kids of 10, 10 and 5.
            const int size = std::min(chunk, first + count - start);
            const int kid = NewNumber();
            if (chunk == 1)
                Page(kid, start, number);
            else
                Node(kid, start, size, number);
            kids += (kids.empty() ? "" : " ") + std::to_string(kid) + " 0 R";
        }
        std::string body = "<< /Type /Pages";
        // Only the root, having no parent, carries the media box; every page inherits it.
        body += parent ? " /Parent " + std::to_string(parent) + " 0 R" : std::string(" /MediaBox [0 0 595 842]");
        bodies_[number] = body + " /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    }

    void Page(int number, int index, int parent)
    {
        const int contents = NewNumber();
        const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(index + 1) + ") Tj ET";
        // /Length counts the text alone, not the newlines around it; index 0 shows "Page 1".
        bodies_[contents] = "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
        bodies_[number] = "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " +
                          std::to_string(contents) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>";
    }

    // The stream data is exactly padBytes bytes, the line repeated and its last copy cut short, so
    // /Length holds.
    void WritePadding(std::ofstream& out)
    {
        offsets_[5] = position_;
        Emit(out, "5 0 obj\n<< /Length " + std::to_string(options_.padBytes) + " >>\nstream\n");
        const std::string line = "paravel benchmark padding, deterministic filler bytes 0123456789\n";
        int64_t left = options_.padBytes;
        while (left > 0) {
            const auto take = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(line.size())));
            Emit(out, line.substr(0, take));
            left -= static_cast<int64_t>(take);
        }
        Emit(out, "\nendstream\nendobj\n");
    }

    void WriteXref(std::ofstream& out)
    {
        // startxref must give the offset of the "xref" keyword, so the position is taken before
        // the table is emitted.
        const int64_t xref = position_;
        std::string text = "xref\n0 " + std::to_string(next_) + "\n0000000000 65535 f \n";
        for (int number = 1; number < next_; ++number) {
            char entry[32];
            // Each entry is exactly 20 bytes with a ten-digit offset; at() throws for any number
            // below next_ that never got an offset.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets_.at(number)));
            text += entry;
        }
        text += "trailer\n<< /Size " + std::to_string(next_) +
                " /Root 1 0 R /Info 4 0 R /ID [<50617261766c42656e63680000000001> "
                "<50617261766c42656e63680000000001>] >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
        Emit(out, text);
    }

    // position_ counts every byte emitted, which gives the offsets without asking the stream.
    void Emit(std::ofstream& out, const std::string& text)
    {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        position_ += static_cast<int64_t>(text.size());
    }

    // A reference: the Options must outlive the Document.
    const Options& options_;
    std::map<int, std::string> bodies_;
    std::map<int, int64_t> offsets_;
    // After the tree is built, one past the highest object number, which is also the trailer's
    // /Size.
    int next_ = 6;
    int64_t position_ = 0;
};

[[noreturn]] void Usage()
{
    std::cerr << "usage: make_big_pdf OUTPUT --pages N [--pad-mb M] [--fanout F]\n";
    std::exit(2);
}

// A flag without a following value, a second positional argument or any other "--" argument ends
// in Usage.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pages" && hasValue)
            options.pages = std::atoi(argv[++i]);
        else if (arg == "--pad-mb" && hasValue)
            options.padBytes = std::atoll(argv[++i]) * 1024 * 1024;
        else if (arg == "--fanout" && hasValue)
            options.fanout = std::atoi(argv[++i]);
        else if (options.output.empty() && arg.rfind("--", 0) != 0)
            options.output = arg;
        else
            Usage();
    }
    // A fanout of 1 is refused because Node's chunk loop would then never grow.
    if (options.output.empty() || options.pages < 1 || options.fanout < 2 || options.padBytes < 0)
        Usage();
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        // The temporary Options lives until the end of this statement, which covers Write, as the
        // reference held by Document requires.
        Document(ParseOptions(argc, argv)).Write();
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
