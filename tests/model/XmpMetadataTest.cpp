#include "model/XmpMetadata.h"

#include <gtest/gtest.h>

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

TEST(XmpPacket, WhatIsNotXmpIsNeitherReadNorEdited)
{
    for (const std::string_view packet : {"", "not xml", "<a><b></a>", "<?xpacket begin=\"\"?><x:xmpmeta"}) {
        SCOPED_TRACE(packet);
        EXPECT_FALSE(ReadXmpValues(packet));
        EXPECT_FALSE(EditXmpPacket(packet, {{TXmpField::Title, "T"}}));
    }
}

TEST(XmpPacket, EditsAnEmptyDescription)
{
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    const std::optional<std::string> edited = EditXmpPacket(
        packet, {{TXmpField::Title, "題名 😀"}, {TXmpField::Author, "A; B"}, {TXmpField::ModDate, "20010203040506Z"},
                 {TXmpField::Trapped, ""}, {TXmpField::CreationDate, "not a date"}});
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

}  // namespace
}  // namespace pdfparavel
