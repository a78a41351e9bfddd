#include "PdfBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace pdfparavel::testing {

namespace {

std::vector<std::string> Words(std::string_view text)
{
    std::istringstream in{std::string(text)};
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

std::string Entry(int64_t offset, int generation, char type, std::string_view end)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010lld %05d %c", static_cast<long long>(offset), generation, type);
    return std::string(buffer) + std::string(end);
}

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

struct Builder {
    std::string out;
    std::map<int, int64_t> offsets;        // every object written so far
    std::map<int, int64_t> pending;        // objects since the last section
    std::map<int, int> pendingGeneration;
    std::map<int, int> generations;        // of every object written so far
    std::vector<int> pendingFree;
    std::vector<int64_t> sections;

    void Xref(std::string_view end)
    {
        std::map<int, std::string> entries;
        if (sections.empty())
            entries[0] = Entry(0, 65535, 'f', end);
        for (const auto& [number, offset] : pending)
            entries[number] = Entry(offset, pendingGeneration[number], 'n', end);
        for (const int number : pendingFree)
            entries[number] = Entry(0, 65535, 'f', end);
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
        const auto words = Words(inside);
        if (words.empty())
            throw std::invalid_argument("empty placeholder");
        const std::string& verb = words[0];
        if (verb == "obj" && words.size() == 3) {
            const int number = std::stoi(words[1]);
            offsets[number] = static_cast<int64_t>(out.size());
            pending[number] = static_cast<int64_t>(out.size());
            pendingGeneration[number] = std::stoi(words[2]);
            generations[number] = std::stoi(words[2]);
            out += words[1] + " " + words[2] + " obj";
        } else if (verb == "xref") {
            const std::string style = words.size() > 1 ? words[1] : "";
            Xref(LineEnd(style));
        } else if (verb == "section") {
            sections.push_back(static_cast<int64_t>(out.size()));
        } else if (verb == "entry" && words.size() == 2) {
            const int number = std::stoi(words[1]);
            out += Entry(offsets.at(number), generations.at(number), 'n', " \n");
        } else if (verb == "free" && words.size() == 2) {
            pendingFree.push_back(std::stoi(words[1]));
        } else if (verb == "startxref") {
            if (sections.empty())
                throw std::invalid_argument("startxref before any xref");
            out += "startxref\n" + std::to_string(sections.back());
        } else if (verb == "prev") {
            if (sections.size() < 2)
                throw std::invalid_argument("prev needs two sections");
            out += std::to_string(sections[sections.size() - 2]);
        } else if (verb == "offset" && words.size() == 2) {
            out += std::to_string(offsets.at(std::stoi(words[1])));
        } else if (verb == "xrefat" && words.size() == 2) {
            out += std::to_string(sections.at(static_cast<size_t>(std::stoi(words[1]))));
        } else if (verb == "len") {
            out += std::to_string(inside.substr(inside.find("len") + 4).size());
        } else {
            throw std::invalid_argument("unknown placeholder: " + std::string(inside));
        }
    }
};

}  // namespace

std::string PdfTemplate::Build(std::string_view text)
{
    Builder builder;
    size_t position = 0;
    while (position < text.size()) {
        const size_t open = text.find("{{", position);
        if (open == std::string_view::npos) {
            builder.out.append(text.substr(position));
            break;
        }
        builder.out.append(text.substr(position, open - position));
        const size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos)
            throw std::invalid_argument("unclosed placeholder");
        builder.Placeholder(text.substr(open + 2, close - open - 2));
        position = close + 2;
    }
    return builder.out;
}

std::string MinimalPdf(std::string_view infoBody, std::string_view catalogExtra, int pages, std::string_view version)
{
    std::string kids;
    std::string pageObjects;
    for (int i = 0; i < pages; ++i) {
        const int number = 3 + i;
        kids += (i ? " " : "") + std::to_string(number) + " 0 R";
        pageObjects += "{{obj " + std::to_string(number) + " 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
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
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may leave read-only files or folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const
{
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, got);
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ToolAvailable(const std::string& tool)
{
    return RunCommand("command -v " + tool + " >/dev/null 2>&1").Status == 0;
}

}  // namespace pdfparavel::testing
