#include "model/XmpMetadata.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace pdfparavel {
namespace {

TEST(SplitAuthors, AtSemicolonsOnly)
{
    struct Case {
        const char* author;
        std::vector<std::string> authors;
    };
    const Case cases[] = {
        {"Ann", {"Ann"}},
        {"Ann; Bob", {"Ann", "Bob"}},
        {"Smith, John;Doe, Jane ;", {"Smith, John", "Doe, Jane"}},
        {" ; ", {}},
        {"", {}},
        {"山田 太郎；佐藤", {"山田 太郎；佐藤"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.author);
        EXPECT_EQ(SplitAuthors(c.author), c.authors);
    }
}

// Standard error as a file while the object lives: what reached file descriptor 2.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        Release();
        std::fclose(file_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string Text()
    {
        Release();
        std::string text;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            text += static_cast<char>(c);
        return text;
    }

private:
    void Release()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        std::clog.flush();
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

// ... and the toolkit's own English error lines never reach standard error, while the
// program's own messages (std::clog) still do.
TEST(XmpPacket, WhatIsNotXmpIsNeitherReadNorEdited)
{
    StandardErrorCapture errors;
    for (const std::string_view packet : {"", "not xml", "<a><b></a>", "<?xpacket begin=\"\"?><x:xmpmeta"}) {
        SCOPED_TRACE(packet);
        EXPECT_FALSE(ReadXmpValues(packet));
        EXPECT_FALSE(EditXmpPacket(packet, {{TXmpField::Title, "T"}}));
    }
    std::clog << "after";
    EXPECT_EQ(errors.Text(), "after");
}

// A packet with the title "Kept" and `inside` in its description.
std::string PacketWith(std::string_view inside)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Kept</rdf:li></rdf:Alt></dc:title>" +
           std::string(inside) + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

std::string Repeated(std::string_view text, size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// A packet nested far deeper than any real one overflowed the stack inside the toolkit, and
// a huge one took several times its size in memory there: neither reaches the toolkit, both
// are not XMP to the program (left as they are). Tags in comments, CDATA sections,
// processing instructions and attribute values do not count as nesting.
TEST(XmpPacket, PacketsTooDeepOrTooLargeNeverReachTheToolkit)
{
    const std::string deep = Repeated("<a>", 200'000) + Repeated("</a>", 200'000);
    const auto structures = [](size_t depth) {
        return Repeated("<dc:s rdf:parseType=\"Resource\">", depth) + "<dc:v>x</dc:v>" + Repeated("</dc:s>", depth);
    };
    // Empty elements whose attribute holds ">": ended there, each would count as one level more.
    std::string resources;
    for (int i = 0; i < 300; ++i)
        resources += "<dc:p" + std::to_string(i) + " rdf:resource=\"a>b\"/>";
    const struct {
        const char* name;
        std::string packet;
        bool read;
    } rows[] = {
        {"nested 200,000 deep", PacketWith(deep), false},
        {"structures nested 300 deep", PacketWith(structures(300)), false},
        {"structures nested 200 deep", PacketWith(structures(200)), true},
        {"a document type declaration", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + PacketWith(""), false},
        {"a comment that never closes", PacketWith("<!-- <a>"), false},
        {"a tag that never closes", PacketWith("<a title=\">"), false},
        {"over 4 MB", PacketWith(std::string(4 * 1024 * 1024, ' ')), false},
        {"a megabyte of padding", PacketWith(std::string(1024 * 1024, ' ')), true},
        {"tags in a comment", PacketWith("<!--" + Repeated("<a>", 1000) + "-->"), true},
        {"tags in a CDATA section",
         PacketWith("<dc:source><![CDATA[" + Repeated("<a>", 1000) + "]]></dc:source>"), true},
        {"tags in a processing instruction", PacketWith("<?x " + Repeated("<a>", 1000) + "?>"), true},
        {"\">\" in attribute values", PacketWith(resources), true},
    };
    StandardErrorCapture errors;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<TXmpValues> values = ReadXmpValues(row.packet);
        ASSERT_EQ(values.has_value(), row.read);
        if (row.read) {
            EXPECT_EQ(values->at(static_cast<size_t>(TXmpField::Title)), "Kept");
        }
        EXPECT_EQ(EditXmpPacket(row.packet, {{TXmpField::Title, "T"}}).has_value(), row.read);
    }
}

// Packets read and edited from many threads at once, good and bad mixed, as a batch does:
// every thread gets the answer it would get alone.
TEST(XmpPacket, ManyThreadsAtOnce)
{
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
    constexpr int kThreads = 16;
    constexpr int kRounds = 50;
    std::atomic<int> wrong{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    const std::string title = "T" + std::to_string(t) + "-" + std::to_string(round);
                    const std::optional<std::string> edited = EditXmpPacket(packet, {{TXmpField::Title, title}});
                    const std::optional<TXmpValues> values = edited ? ReadXmpValues(*edited) : std::nullopt;
                    if (!values || (*values)[static_cast<size_t>(TXmpField::Title)] != title ||
                        ReadXmpValues("<a><b></a>"))
                        ++wrong;
                }
            });
    }
    EXPECT_EQ(wrong, 0);
}

TEST(XmpPacket, EditsAnEmptyDescription)
{
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    const std::optional<std::string> edited = EditXmpPacket(packet, {{TXmpField::Title, "題名 😀"},
                                                                     {TXmpField::Author, "A; B"},
                                                                     {TXmpField::ModDate, "20010203040506Z"},
                                                                     {TXmpField::Trapped, ""},
                                                                     {TXmpField::CreationDate, "not a date"}});
    ASSERT_TRUE(edited);
    const std::optional<TXmpValues> values = ReadXmpValues(*edited);
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[static_cast<size_t>(TXmpField::Title)], "題名 😀");
    EXPECT_EQ((*values)[static_cast<size_t>(TXmpField::Author)], "A; B");
    EXPECT_EQ((*values)[static_cast<size_t>(TXmpField::ModDate)], "2001-02-03T04:05:06Z");
    EXPECT_EQ((*values)[static_cast<size_t>(TXmpField::CreationDate)], std::nullopt);
    EXPECT_EQ((*values)[static_cast<size_t>(TXmpField::Trapped)], std::nullopt);
    EXPECT_NE(edited->find("<?xpacket begin="), std::string::npos);
}

// dc:subject that holds exactly the old keywords is their twin and follows a change; any
// other dc:subject is the author's own and stays; none is added where there was none.
TEST(XmpPacket, KeywordsTakeTheirTwinInTheSubjectAlong)
{
    const auto packetWith = [](const std::string& properties) {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
               "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">" +
               properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    const auto bag = [](const std::string& items) {
        return "<dc:subject><rdf:Bag>" + items + "</rdf:Bag></dc:subject>";
    };
    const struct {
        const char* Name;
        std::string Packet;
        std::string NewKeywords;
        std::vector<std::string> Subject;
    } rows[] = {
        {"twin follows",
         packetWith("<pdf:Keywords>a, b</pdf:Keywords>" + bag("<rdf:li>a</rdf:li><rdf:li>b</rdf:li>")),
         "c; d, 題",
         {"c", "d", "題"}},
        {"twin of cleared keywords goes",
         packetWith("<pdf:Keywords>a</pdf:Keywords>" + bag("<rdf:li>a</rdf:li>")),
         "",
         {}},
        {"own subject stays",
         packetWith("<pdf:Keywords>a, b</pdf:Keywords>" + bag("<rdf:li>theme</rdf:li>")),
         "c",
         {"theme"}},
        {"subject without keywords stays", packetWith(bag("<rdf:li>a</rdf:li>")), "a", {"a"}},
        {"none is added", packetWith("<pdf:Keywords>a</pdf:Keywords>"), "b", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::optional<std::string> edited = EditXmpPacket(row.Packet, {{TXmpField::Keywords, row.NewKeywords}});
        ASSERT_TRUE(edited);
        EXPECT_EQ((*ReadXmpValues(*edited))[static_cast<size_t>(TXmpField::Keywords)],
                  row.NewKeywords.empty() ? std::nullopt : std::optional<std::string>(row.NewKeywords));
        std::vector<std::string> subject;
        for (size_t at = edited->find("<rdf:li>"); at != std::string::npos; at = edited->find("<rdf:li>", at + 1))
            subject.push_back(edited->substr(at + 8, edited->find("</rdf:li>", at) - at - 8));
        EXPECT_EQ(subject, row.Subject) << *edited;
    }
}

// Only the default item of a title in several languages changes (the first where none is
// marked); every other language stays exactly (the toolkit would otherwise copy the default
// into the other item of a pair).
TEST(XmpPacket, OtherLanguagesOfAnEditedTextStayAsTheyWere)
{
    const auto titleOf = [](const std::string& items) {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>" +
               items + "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    const std::string de = "<rdf:li xml:lang=\"de\">Alter Titel</rdf:li>";
    const struct {
        const char* Name;
        std::string Items;
        std::string NewTitle;
        std::vector<std::pair<std::string, std::string>> Expected;  // language, text, in order
    } rows[] = {
        {"pair",
         "<rdf:li xml:lang=\"x-default\">Old</rdf:li>" + de,
         "New",
         {{"x-default", "New"}, {"de", "Alter Titel"}}},
        {"default last, single quotes",
         de + "<rdf:li xml:lang='X-Default'>Old</rdf:li>",
         "New",
         {{"de", "Alter Titel"}, {"x-default", "New"}}},
        {"three languages",
         "<rdf:li xml:lang=\"x-default\">Old</rdf:li>" + de + "<rdf:li xml:lang=\"ja\">古い</rdf:li>",
         "新しい",
         {{"x-default", "新しい"}, {"de", "Alter Titel"}, {"ja", "古い"}}},
        {"cleared", "<rdf:li xml:lang=\"x-default\">Old</rdf:li>" + de, "", {{"de", "Alter Titel"}}},
        // Without a default item readers take the first for it, and it is the title shown: a
        // new title left beside it would leave the old one in its language.
        {"no default item", de, "New", {{"de", "New"}}},
        {"no default item, two languages",
         de + "<rdf:li xml:lang=\"en\">Old title</rdf:li>",
         "New",
         {{"de", "New"}, {"en", "Old title"}}},
        {"no default item, cleared", de + "<rdf:li xml:lang=\"en\">Old title</rdf:li>", "", {{"en", "Old title"}}},
        {"no default item, its only one cleared", de, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::optional<std::string> edited = EditXmpPacket(titleOf(row.Items), {{TXmpField::Title, row.NewTitle}});
        ASSERT_TRUE(edited);
        std::vector<std::pair<std::string, std::string>> items;
        for (size_t at = edited->find("<rdf:li xml:lang=\""); at != std::string::npos;
             at = edited->find("<rdf:li xml:lang=\"", at + 1)) {
            const size_t lang = at + 18;
            const size_t text = edited->find('>', lang) + 1;
            items.emplace_back(edited->substr(lang, edited->find('"', lang) - lang),
                               edited->substr(text, edited->find("</rdf:li>", text) - text));
        }
        EXPECT_EQ(items, row.Expected) << *edited;
        EXPECT_EQ(edited->find("paravel"), std::string::npos);
    }
}

}  // namespace
}  // namespace pdfparavel
