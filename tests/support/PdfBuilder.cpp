/*
 * Expands PDF templates into exact bytes by replacing each {{...}} placeholder with offsets,
 * cross-reference tables, cross-reference streams or object streams, and also supplies small
 * ready-made documents plus file, folder and shell helpers for tests. Build passes literal text to
 * Builder::Append and each placeholder to Builder::Placeholder, strictly left to right, so a
 * placeholder can only use offsets and sections written before it. Builder's offsets, generations
 * and sections persist for the whole document. Its pending maps hold the objects since the last
 * section and are emptied by each {{xref}} or visible {{xrefstream}}.
 */
#include "PdfBuilder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace pdfparavel::testing {

namespace {

// Splits on any run of whitespace, so "obj  1 0" and "obj 1 0" both give three words, and a blank
// text gives none.
std::vector<std::string> Words(std::string_view text)
{
    std::istringstream in{std::string(text)};
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Builds the fixed-width table entry: a ten-digit offset, a five-digit generation, the type
// letter, then the chosen end. For example, offset 123, generation 0, 'n' and " \n" give
// "0000000123 00000 n \n", which is 20 bytes. The 32-byte buffer holds the 18 characters before
// the end plus the terminator.
std::string Entry(int64_t offset, int generation, char type, std::string_view end)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010lld %05d %c", static_cast<long long>(offset), generation, type);
    return std::string(buffer) + std::string(end);
}

// Any word not listed here, including no word at all, gives " \n" and so 20-byte entries; "lf" and
// "cr" give 19-byte entries.
std::string LineEnd(std::string_view style)
{
    if (style == "crlf")
        return "\r\n";
    if (style == "lf")
        return "\n";
    if (style == "cr")
        return "\r";
    if (style == "spacecr")
        return " \r";
    return " \n";
}

// The big-endian bytes of a cross-reference stream field.
void PutField(std::string& row, uint64_t value, int width)
{
    // Writes the most significant byte first: value 0x0102 at width 3 appends 00 01 02, and bits
    // above the width are silently dropped.
    for (int i = width - 1; i >= 0; --i)
        row.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// PNG row filters (1 Sub, 2 Up, 3 Average, 4 Paeth) or TIFF 2 over rows of `width` bytes.
std::string Predict(const std::string& rows, size_t width, std::string_view predictor)
{
    // TIFF predictor 2 keeps each row's first byte and replaces every later byte with its
    // difference from the original left neighbour, so the row 05 07 0A becomes 05 02 03.
    if (predictor == "tiff") {
        std::string out = rows;
        for (size_t row = 0; row < rows.size(); row += width)
            for (size_t i = width - 1; i >= 1; --i)
                out[row + i] = static_cast<char>(rows[row + i] - rows[row + i - 1]);
        return out;
    }
    // An unknown word gives PNG type 0, which writes each byte unchanged after its tag byte.
    const int type = predictor == "sub"       ? 1
                     : predictor == "up"      ? 2
                     : predictor == "average" ? 3
                     : predictor == "paeth"   ? 4
                                              : 0;
    std::string out;
    // The row above the first row is all zeros, so with Up the first row comes out unchanged.
    std::string above(width, '\0');
    for (size_t row = 0; row < rows.size(); row += width) {
        // Each output row starts with its PNG filter type, so every row grows by one byte; a
        // PNG-predictor reader takes the filter for each row from this tag.
        out.push_back(static_cast<char>(type));
        for (size_t i = 0; i < width; ++i) {
            const int x = static_cast<uint8_t>(rows[row + i]);
            // Here a is the left byte, b the byte above and c the byte above-left; a and c are
            // zero at the row's left edge.
            const int a = i ? static_cast<uint8_t>(rows[row + i - 1]) : 0;
            const int b = static_cast<uint8_t>(above[i]);
            const int c = i ? static_cast<uint8_t>(above[i - 1]) : 0;
            int guess = 0;
            if (type == 1)
                guess = a;
            else if (type == 2)
                guess = b;
            else if (type == 3)
                guess = (a + b) / 2;
            else if (type == 4) {
                // Paeth picks whichever of a, b or c is nearest to p = a + b - c, with ties going
                // to a, then b. For example, a 10, b 20 and c 15 give p 15 and distances 5, 5 and
                // 0, so c is chosen.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                guess = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The difference wraps modulo 256 through the char cast, so x 3 with guess 10 gives
            // 0xF9.
            out.push_back(static_cast<char>(x - guess));
        }
        // The unfiltered row becomes the next row's "above", because PNG prediction works on the
        // original bytes.
        above = rows.substr(row, width);
    }
    return out;
}

}  // namespace

// compressBound gives the worst-case output size, so a single compress2 call always has room; the
// buffer is then trimmed to the size compress2 reports.
std::string Deflate(std::string_view data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

namespace {

// Holds the state of one template expansion. sections lists, in writing order, the offsets of each
// table, each visible cross-reference stream and each {{section}} mark. highest becomes /Size
// minus one for cross-reference streams.
struct Builder {
    std::string out;
    std::map<int, int64_t> offsets;  // every object written so far
    std::map<int, int64_t> pending;  // objects since the last section
    std::map<int, int> pendingGeneration;
    std::map<int, int> generations;  // of every object written so far
    std::vector<int> pendingFree;
    std::vector<int64_t> sections;
    // Members of object streams: number -> (stream, index), until a cross-reference stream lists them.
    std::map<int, std::pair<int, int>> pendingMembers;
    // The object stream being written: its number, its members' offsets, their bytes.
    int objectStream = -1;
    std::vector<std::pair<int, size_t>> members;
    std::string memberBytes;
    int highest = 0;

    // While an object stream is open, text goes into memberBytes rather than the file, so member
    // offsets count from the start of the member bytes, as /First and the header pairs require.
    void Append(std::string_view text) { (objectStream == -1 ? out : memberBytes).append(text); }

    // "N 0 obj << /Type /ObjStm /N n /First f [extra] /Length L >> stream ... endstream endobj",
    // uncompressed so the members stay readable in the fixture.
    void EndObjectStream(std::string_view extra, bool flate)
    {
        // The header holds one "number offset " pair per member, in member order, and /First is
        // the header's length. For example, member 5 at 0 and member 6 at 12 give "5 0 6 12 ", 9
        // bytes, so /First is 9. Members never enter offsets, so {{offset K}} or {{entry K}} for a
        // member throws from at().
        std::string header;
        for (const auto& [number, offset] : members)
            header += std::to_string(number) + " " + std::to_string(offset) + " ";
        const std::string data = flate ? Deflate(header + memberBytes) : header + memberBytes;
        const int number = objectStream;
        // The stream is closed before its own bytes are appended, so the object stream is written
        // into the file rather than into memberBytes.
        objectStream = -1;
        offsets[number] = static_cast<int64_t>(out.size());
        // The object stream goes into pending like any {{obj}}, so the next table or stream lists
        // it as in use at generation 0.
        pending[number] = static_cast<int64_t>(out.size());
        pendingGeneration[number] = 0;
        generations[number] = 0;
        highest = std::max(highest, number);
        out += std::to_string(number) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
               std::to_string(header.size()) + (flate ? " /Filter /FlateDecode" : "") + std::string(extra) +
               " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        // Members wait here, indexed in header order, until a cross-reference stream writes them
        // as type 2 rows; a plain {{xref}} never lists them.
        for (size_t i = 0; i < members.size(); ++i)
            pendingMembers[members[i].first] = {number, static_cast<int>(i)};
        members.clear();
        memberBytes.clear();
    }

    // A cross-reference stream object N for the entries since the last section (and itself):
    // words are N, the three widths, the predictor (none, sub, up, average, paeth, tiff) and
    // "hidden" for a hybrid's stream, which lists only object-stream members and is no section
    // of its own; `extra` goes into the dictionary as written.
    void XrefStream(const std::vector<std::string>& words, std::string_view extra)
    {
        // words[0] is the verb itself. The widths are taken as given, so a width too narrow for an
        // offset truncates it without error.
        const int number = std::stoi(words.at(1));
        const int width[3] = {std::stoi(words.at(2)), std::stoi(words.at(3)), std::stoi(words.at(4))};
        const std::string predictor = words.size() > 5 ? words[5] : "none";
        const bool hidden = words.size() > 6 && words[6] == "hidden";
        const int64_t self = static_cast<int64_t>(out.size());
        struct Row {
            int type;
            uint64_t second;
            uint64_t third;
        };
        std::map<int, Row> rows;
        // Object 0 is written as the free head only in the file's first section. A hidden stream
        // adds no section, so the table that follows it writes object 0 instead.
        if (sections.empty() && !hidden)
            rows[0] = {0, 0, 65535};
        // rows is keyed by object number and pending is applied after the members, so an in-use
        // object of the same number replaces a member row, and a free mark replaces both.
        for (const auto& [member, place] : pendingMembers)
            rows[member] = {2, static_cast<uint64_t>(place.first), static_cast<uint64_t>(place.second)};
        if (!hidden) {
            for (const auto& [object, offset] : pending)
                rows[object] = {1, static_cast<uint64_t>(offset), static_cast<uint64_t>(pendingGeneration[object])};
            for (const int object : pendingFree)
                rows[object] = {0, 0, 65535};
            // The stream lists itself at self, the offset of its own "N 0 obj" before anything is
            // appended.
            rows[number] = {1, static_cast<uint64_t>(self), 0};
        }
        highest = std::max(highest, number);
        for (const auto& [object, row] : rows)
            highest = std::max(highest, object);
        std::string data;
        std::string index;
        int runStart = -1;
        int next = -1;
        // Rows come in number order, and each gap starts a new /Index pair "start count"; rows 0,
        // 1, 2 and 5 give "0 3 5 1".
        for (const auto& [object, row] : rows) {
            if (object != next) {
                if (runStart != -1)
                    index += std::to_string(runStart) + " " + std::to_string(next - runStart) + " ";
                runStart = object;
            }
            next = object + 1;
            PutField(data, static_cast<uint64_t>(row.type), width[0]);
            PutField(data, row.second, width[1]);
            PutField(data, row.third, width[2]);
        }
        index += std::to_string(runStart) + " " + std::to_string(next - runStart);
        const size_t rowWidth = static_cast<size_t>(width[0] + width[1] + width[2]);
        std::string filter;
        if (predictor != "none") {
            // Every PNG choice declares /Predictor 12, because the row tags select the actual
            // filter. /Columns is the summed width, so W [1 2 1] gives 4.
            const int code = predictor == "tiff" ? 2 : 12;
            filter = " /Filter /FlateDecode /DecodeParms << /Predictor " + std::to_string(code) + " /Columns " +
                     std::to_string(rowWidth) + " >>";
            data = Deflate(Predict(data, rowWidth, predictor));
        }
        std::string previous;
        // /Prev points at the last recorded section, whether a table, a stream or a {{section}}
        // mark.
        if (!hidden && !sections.empty())
            previous = " /Prev " + std::to_string(sections.back());
        if (!hidden)
            sections.push_back(self);
        // The stream's position goes into offsets so {{offset N}} works, but not into pending,
        // since the stream already lists itself.
        offsets[number] = self;
        generations[number] = 0;
        out += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(highest + 1) + " /W [" +
               std::to_string(width[0]) + " " + std::to_string(width[1]) + " " + std::to_string(width[2]) +
               "] /Index [" + index + "]" + filter + previous + std::string(extra) + " /Length " +
               std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        // Members are cleared even for a hidden stream, so the table after it does not list them a
        // second time.
        pendingMembers.clear();
        if (hidden) {
            // The stream object itself is listed by the table that follows.
            pending[number] = self;
            pendingGeneration[number] = 0;
            return;
        }
        pending.clear();
        pendingGeneration.clear();
        pendingFree.clear();
    }

    // Writes "xref", then one subsection per run of consecutive numbers, each headed "first
    // count". For example, pending objects 1 to 3 in the first section give object 0 plus those
    // three under the header "0 4". Subsection headers always end in "\n", whatever the entry
    // style.
    void Xref(std::string_view end)
    {
        std::map<int, std::string> entries;
        if (sections.empty())
            entries[0] = Entry(0, 65535, 'f', end);
        for (const auto& [number, offset] : pending)
            entries[number] = Entry(offset, pendingGeneration[number], 'n', end);
        for (const int number : pendingFree)
            entries[number] = Entry(0, 65535, 'f', end);
        // The section's position is recorded before "xref" is written, so {{startxref}} and /Prev
        // point at that keyword. Unlike a stream, the table is not an object and gets no offsets
        // entry.
        sections.push_back(static_cast<int64_t>(out.size()));
        out += "xref\n";
        auto it = entries.begin();
        while (it != entries.end()) {
            auto runEnd = it;
            int next = it->first;
            std::string lines;
            while (runEnd != entries.end() && runEnd->first == next) {
                lines += runEnd->second;
                ++runEnd;
                ++next;
            }
            out += std::to_string(it->first) + " " + std::to_string(next - it->first) + "\n" + lines;
            it = runEnd;
        }
        pending.clear();
        pendingGeneration.clear();
        pendingFree.clear();
    }

    void Placeholder(std::string_view inside)
    {
        // Only the text before '|' is split into words; the rest is EXTRA for endobjstm and
        // xrefstream. A known verb with the wrong word count, or {{member}} outside an open object
        // stream, falls through to the unknown-placeholder throw, and std::stoi throws on a word
        // that is not a number.
        const auto words = Words(inside.substr(0, inside.find('|')));
        if (words.empty())
            throw std::invalid_argument("empty placeholder");
        const std::string& verb = words[0];
        if (verb == "member" && words.size() == 2 && objectStream != -1) {
            // A member starts at the current length of memberBytes, which is where its text begins
            // in the stream data.
            members.emplace_back(std::stoi(words[1]), memberBytes.size());
            highest = std::max(highest, std::stoi(words[1]));
        } else if (verb == "objstm" && words.size() == 2) {
            // Opening an object stream writes nothing; the stream object is written at
            // {{endobjstm}}.
            objectStream = std::stoi(words[1]);
        } else if (verb == "endobjstm") {
            const size_t bar = inside.find('|');
            EndObjectStream(bar == std::string_view::npos ? "" : inside.substr(bar + 1),
                            words.size() > 1 && words[1] == "flate");
        } else if (verb == "xrefstream" && words.size() >= 5) {
            const size_t bar = inside.find('|');
            XrefStream(Words(inside.substr(0, bar)), bar == std::string_view::npos ? "" : inside.substr(bar + 1));
        } else if (verb == "obj" && words.size() == 3) {
            const int number = std::stoi(words[1]);
            highest = std::max(highest, number);
            offsets[number] = static_cast<int64_t>(out.size());
            pending[number] = static_cast<int64_t>(out.size());
            pendingGeneration[number] = std::stoi(words[2]);
            generations[number] = std::stoi(words[2]);
            // The number words are written as typed while the parsed values are recorded, so "obj
            // 01 0" writes "01 0 obj" but records object 1.
            out += words[1] + " " + words[2] + " obj";
        } else if (verb == "xref") {
            const std::string style = words.size() > 1 ? words[1] : "";
            Xref(LineEnd(style));
        } else if (verb == "section") {
            // Records the current position as a section without writing anything; the hand-written
            // table that follows comes from template text.
            sections.push_back(static_cast<int64_t>(out.size()));
        } else if (verb == "entry" && words.size() == 2) {
            const int number = std::stoi(words[1]);
            // Uses the offset and generation of the last {{obj}} with that number and always the
            // 20-byte " \n" end; it throws std::out_of_range if the object is not yet written.
            out += Entry(offsets.at(number), generations.at(number), 'n', " \n");
        } else if (verb == "free" && words.size() == 2) {
            // The entry is written by the next table or stream, after the in-use entries, so it
            // replaces any in-use entry of the same number.
            pendingFree.push_back(std::stoi(words[1]));
        } else if (verb == "startxref") {
            if (sections.empty())
                throw std::invalid_argument("startxref before any xref");
            // No line end follows the offset; the template supplies it.
            out += "startxref\n" + std::to_string(sections.back());
        } else if (verb == "prev") {
            if (sections.size() < 2)
                throw std::invalid_argument("prev needs two sections");
            out += std::to_string(sections[sections.size() - 2]);
        } else if (verb == "offset" && words.size() == 2) {
            out += std::to_string(offsets.at(std::stoi(words[1])));
        } else if (verb == "xrefat" && words.size() == 2) {
            // K counts from 0 in writing order, and at() throws when K is past the last section.
            out += std::to_string(sections.at(static_cast<size_t>(std::stoi(words[1]))));
        } else if (verb == "len") {
            // Measures everything after "len " in the whole placeholder, '|' and spaces included,
            // so {{len abc}} gives 3.
            out += std::to_string(inside.substr(inside.find("len") + 4).size());
        } else {
            throw std::invalid_argument("unknown placeholder: " + std::string(inside));
        }
    }
};

}  // namespace

// Scans for "{{" and then for the next "}}", so placeholder text cannot contain "}}". An object
// stream still open at the end is left out of the result, because its text sits in memberBytes.
std::string PdfTemplate::Build(std::string_view text)
{
    Builder builder;
    size_t position = 0;
    while (position < text.size()) {
        const size_t open = text.find("{{", position);
        if (open == std::string_view::npos) {
            builder.Append(text.substr(position));
            break;
        }
        builder.Append(text.substr(position, open - position));
        const size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos)
            throw std::invalid_argument("unclosed placeholder");
        builder.Placeholder(text.substr(open + 2, close - open - 2));
        position = close + 2;
    }
    return builder.out;
}

std::string DocumentWithMetadata()
{
    const std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
        "</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    // /Length is computed from packet.size(), so the stream length is exact. "Old title" appears
    // both in object 5 and inside the packet, and /Size 6 covers objects 0 to 5.
    return PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML /Length " +
        std::to_string(packet.size()) + " >>\nstream\n" + packet +
        "\nendstream\nendobj\n{{obj 5 0}}\n<< /Title (Old title) /Author (Ann) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n");
}

// Pages are numbered 3 up to 2 + pages, and the information object comes right after them. With 2
// pages, the information object is 5 and /Size is 6; without one, /Size is 3 + pages. With 0
// pages, /Kids is empty and /Count is 0.
std::string MinimalPdf(std::string_view infoBody, std::string_view catalogExtra, int pages, std::string_view version)
{
    std::string kids;
    std::string pageObjects;
    for (int i = 0; i < pages; ++i) {
        const int number = 3 + i;
        kids += (i ? " " : "") + std::to_string(number) + " 0 R";
        pageObjects += "{{obj " + std::to_string(number) +
                       " 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    }
    const int infoNumber = 3 + pages;
    std::string text = "%PDF-" + std::string(version) + "\n%\xE2\xE3\xCF\xD3\n";
    text += "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R" + std::string(catalogExtra.empty() ? "" : " ") +
            std::string(catalogExtra) + " >>\nendobj\n";
    text += "{{obj 2 0}}\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>\nendobj\n";
    text += pageObjects;
    std::string trailer = "/Size " + std::to_string(infoNumber + (infoBody.empty() ? 0 : 1)) + " /Root 1 0 R";
    if (!infoBody.empty()) {
        text += "{{obj " + std::to_string(infoNumber) + " 0}}\n" + std::string(infoBody) + "\nendobj\n";
        trailer += " /Info " + std::to_string(infoNumber) + " 0 R";
    }
    text += "{{xref}}trailer\n<< " + trailer + " >>\n{{startxref}}\n%%EOF\n";
    return PdfTemplate::Build(text);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "paravel-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Every filesystem call takes this error_code, so the destructor never throws and silently
    // leaves behind anything it cannot remove.
    std::error_code ignored;
    // Tests may leave read-only files or folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    std::filesystem::remove_all(path_, ignored);
}

// Only joins the names; it checks neither that the file exists nor that the name stays inside the
// folder.
std::string TempDir::File(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const
{
    const std::string path = File(name);
    // An existing file is truncated. The stream state is checked after writing, so a failure
    // either to open or to write throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    // Lists names only, one level deep; directory_iterator throws std::filesystem_error when the
    // folder is missing.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string ReadFileBytes(const std::string& path)
{
    // An unreadable or missing file gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quote(std::string_view text)
{
    std::string quoted = "'";
    // Wraps the text in single quotes and turns each ' into '\'' (close, escaped quote, reopen),
    // so it's becomes 'it'\''s'.
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    // Only standard output is captured unless the command redirects standard error. If popen
    // fails, Status stays -1 and Output stays empty.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, got);
    const int status = pclose(pipe);
    // A command ended by a signal, rather than by exiting, reports Status -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ToolAvailable(const std::string& tool)
{
    // The tool name goes into the shell unquoted, exactly as given.
    return RunCommand("command -v " + tool + " >/dev/null 2>&1").Status == 0;
}

std::string TestName(std::string_view name)
{
    // Works byte by byte, so each byte of a multibyte character becomes '_'; "AES-256 r6" gives
    // "AES_256_r6".
    std::string out(name);
    for (char& c : out)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9'))
            c = '_';
    return out;
}

namespace {

bool SetImmutable(const std::string& path, bool on)
{
    // O_DIRECTORY makes this work on folders only. The flags are read, the immutable bit is
    // changed, and the flags are written back; it returns false if any step fails, and closes the
    // descriptor in every case.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

}  // namespace

SealedFolder::SealedFolder(const std::string& path) : path_(path)
{
    // Permission bits stop an ordinary user; root needs the immutable attribute.
    ::chmod(path.c_str(), 0555);
    // Without root, mode 0555 is taken to seal the folder without checking chmod's result; as
    // root, sealing counts only if the immutable flag was set.
    sealed_ = ::geteuid() != 0 || SetImmutable(path, true);
}

SealedFolder::~SealedFolder()
{
    // The immutable flag is cleared first, because chmod on an immutable folder fails even for
    // root; 0755 then makes the folder writable again for TempDir's cleanup.
    if (::geteuid() == 0)
        SetImmutable(path_, false);
    ::chmod(path_.c_str(), 0755);
}

}  // namespace pdfparavel::testing
