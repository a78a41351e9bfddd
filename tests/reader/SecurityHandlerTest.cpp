/*
 * Tests the reader's security handler against files encrypted by qpdf. Each fixture's recorded
 * encryption dictionary becomes EncryptionValues, and a SecurityHandler built from those values,
 * the file's first identifier and a password must reach the file key the fixture records, tell a
 * missing password from a wrong one, and decrypt what qpdf wrote. Hand-made AES dictionaries, each
 * damaged in one entry, must be refused with a message of their own rather than as a password
 * fault. TransformStrings must rewrite only the strings of an object's text.
 */
#include "reader/DocumentSecurity.h"
#include "reader/SecurityHandler.h"

#include "support/EncryptedFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace pdfparavel {
namespace {

using testing::EncryptedFixture;
using testing::EncryptionCase;

// Drops one leading slash, so "/Standard" gives "Standard"; a value without one, the empty value
// included, is returned as it stands.
std::string NameOf(const std::string& value)
{
    return value.starts_with("/") ? value.substr(1) : value;
}

// A value tagged "b:" holds hexadecimal digits that are turned into bytes, and one tagged "u:"
// holds the bytes as text; any other value gives nullopt, so the handler gets the entry as absent.
std::optional<std::string> BytesOf(const EncryptedFixture& fixture, const std::string& key)
{
    const std::string value = fixture.Value(fixture.EncryptPrefix + key);
    if (value.starts_with("b:"))
        return testing::HexToBytes(value.substr(2));
    if (value.starts_with("u:"))
        return value.substr(2);
    return std::nullopt;
}

// An empty value gives nullopt so the handler sees the entry as absent; anything else goes to
// std::stoll, which throws if it is not a number.
std::optional<int64_t> IntegerOf(const std::string& value)
{
    if (value.empty())
        return std::nullopt;
    return std::stoll(value);
}

// Absent entries are kept as empty names or nullopt rather than defaults, so that the handler's
// own checks decide what is missing.
EncryptionValues ValuesOf(const EncryptedFixture& fixture)
{
    const auto value = [&](const std::string& key) { return fixture.Value(fixture.EncryptPrefix + key); };
    EncryptionValues values;
    values.Filter = NameOf(value("/Filter"));
    values.SubFilter = NameOf(value("/SubFilter"));
    values.V = IntegerOf(value("/V"));
    values.R = IntegerOf(value("/R"));
    values.Length = IntegerOf(value("/Length"));
    values.P = IntegerOf(value("/P"));
    values.O = BytesOf(fixture, "/O");
    values.U = BytesOf(fixture, "/U");
    values.OE = BytesOf(fixture, "/OE");
    values.UE = BytesOf(fixture, "/UE");
    values.Perms = BytesOf(fixture, "/Perms");
    // The flag stays unset when the value is empty, and any text other than true sets it false.
    if (!value("/EncryptMetadata").empty())
        values.EncryptMetadata = value("/EncryptMetadata") == "true";
    values.StmF = NameOf(value("/StmF"));
    values.StrF = NameOf(value("/StrF"));
    // Crypt filters are found by their paths: a path of this prefix followed by "/StdCF|/CFM"
    // defines filter StdCF, whose method is the text at that path and whose length sits at the
    // sibling path ending in "|/Length".
    const std::string filters = fixture.EncryptPrefix + "/CF|";
    for (const auto& [path, text] : fixture.Objects) {
        if (!path.starts_with(filters) || !path.ends_with("|/CFM"))
            continue;
        // The 5 taken off is the length of "|/CFM"; for the path above this leaves "/StdCF", and
        // NameOf then drops its slash.
        const std::string name = path.substr(filters.size(), path.size() - filters.size() - 5);
        values.CryptFilters.push_back(
            {NameOf(name), NameOf(text), IntegerOf(fixture.Value(filters + name + "|/Length"))});
    }
    return values;
}

// The first string of the trailer's /ID, from the file itself: qpdf's JSON gives random bytes
// that happen to read as text as text, not as hexadecimal digits. qpdf writes the trailer
// (no object streams here) with the identifier as hexadecimal strings.
std::string FirstId(const EncryptedFixture& fixture)
{
    const std::string bytes = testing::ReadFileBytes(fixture.Path);
    // The last /ID in the file is searched for, and the first hexadecimal string after it is read.
    const size_t id = bytes.rfind("/ID");
    const size_t open = bytes.find('<', id);
    const size_t close = bytes.find('>', open);
    // A missing marker fails the test but returns an empty identifier instead of taking substrings
    // at npos.
    EXPECT_TRUE(id != std::string::npos && open != std::string::npos && close != std::string::npos);
    if (id == std::string::npos || open == std::string::npos || close == std::string::npos)
        return {};
    return testing::HexToBytes(bytes.substr(open + 1, close - open - 1));
}

// Builds one encrypted fixture per parameter in a temporary directory, and from it the dictionary
// values and first identifier that every test of the suite hands to SecurityHandler; a fatal
// failure in SetUp, as when qpdf cannot be run, keeps the test body from running.
class QpdfEncryptionTest : public ::testing::TestWithParam<EncryptionCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::ToolAvailable("qpdf"));
        fixture_ = testing::MakeEncryptedFixture(dir_, GetParam());
        values_ = ValuesOf(fixture_);
        firstId_ = FirstId(fixture_);
    }

    testing::TempDir dir_;
    EncryptedFixture fixture_;
    EncryptionValues values_;
    std::string firstId_;
};

// The owner and the user password must both give the key the fixture records. An empty user
// password is tried as no password at all. Only the owner attempt counts as owner-authenticated
// and is denied nothing, while the user attempt is denied exactly the case's words.
TEST_P(QpdfEncryptionTest, EveryPasswordGivesQpdfsKey)
{
    const EncryptionCase& row = GetParam();
    const bool userEmpty = std::string_view(row.UserPassword).empty();
    struct Attempt {
        std::optional<std::string> Password;
        bool Owner;
    };
    std::vector<Attempt> attempts{{row.OwnerPassword, true}};
    if (userEmpty)
        attempts.push_back({std::nullopt, false});
    else
        attempts.push_back({row.UserPassword, false});
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.Password.value_or("(none)"));
        const SecurityHandler handler(values_, firstId_, attempt.Password);
        EXPECT_EQ(testing::BytesToHex(handler.FileKey()), fixture_.FileKeyHex);
        EXPECT_EQ(handler.OwnerAuthenticated(), attempt.Owner);
        EXPECT_EQ(handler.UserPasswordEmpty(), userEmpty);
        EXPECT_EQ(handler.Revision(), row.Revision);
        EXPECT_EQ(handler.KeyBits(), row.KeyBits);
        EXPECT_STREQ(MethodName(handler.Method()), row.Method);
        EXPECT_EQ(handler.EncryptsMetadata(), row.MetadataEncrypted);
        EXPECT_EQ(handler.DeniedWords(), attempt.Owner ? std::vector<std::string>{} : row.Denied);
    }
}

TEST_P(QpdfEncryptionTest, MissingOrWrongPasswordIsToldApart)
{
    const EncryptionCase& row = GetParam();
    struct Attempt {
        std::optional<std::string> Password;
        std::optional<EPasswordError::Reason> Failure;
    };
    // A case with an empty user password opens with no password, so that attempt expects no
    // failure; otherwise it must fail as Needed. A made-up password, and the owner password with
    // one byte added, must both fail as Wrong.
    const Attempt attempts[] = {
        {std::nullopt, std::string_view(row.UserPassword).empty()
                           ? std::nullopt
                           : std::optional<EPasswordError::Reason>(EPasswordError::Reason::Needed)},
        {"not the password", EPasswordError::Reason::Wrong},
        {std::string(row.OwnerPassword) + "x", EPasswordError::Reason::Wrong},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.Password.value_or("(none)"));
        // Construction either succeeds, which only a row without a Failure allows, or throws
        // EPasswordError, whose reason must match the row's.
        try {
            SecurityHandler handler(values_, firstId_, attempt.Password);
            EXPECT_FALSE(attempt.Failure);
        } catch (const EPasswordError& error) {
            ASSERT_TRUE(attempt.Failure) << error.what();
            EXPECT_EQ(error.WhatFailed(), *attempt.Failure);
        }
    }
}

TEST_P(QpdfEncryptionTest, DecryptsTheTitleAndTheMetadataQpdfWrote)
{
    // The owner password is used, and the raw /Title string and metadata stream data are taken
    // straight from the file bytes of the information and metadata objects, generation 0.
    const SecurityHandler handler(values_, firstId_, std::string(GetParam().OwnerPassword));
    const std::string bytes = testing::ReadFileBytes(fixture_.Path);
    const std::string info =
        testing::ObjectTextInFile(bytes, fixture_.Path, GetParam().OwnerPassword, fixture_.InfoNumber);
    EXPECT_EQ(handler.DecryptString(fixture_.InfoNumber, 0, testing::RawStringValue(info, "/Title")),
              testing::kSecretTitle);
    const std::string metadata =
        testing::ObjectTextInFile(bytes, fixture_.Path, GetParam().OwnerPassword, fixture_.MetadataNumber);
    const std::string raw = testing::RawStreamData(metadata);
    // When metadata is left unencrypted, the raw data already equals the secret, and otherwise it
    // must differ; DecryptStream with its last argument true must give the secret in both cases.
    EXPECT_EQ(raw == testing::kSecretMetadata, !GetParam().MetadataEncrypted);
    EXPECT_EQ(handler.DecryptStream(fixture_.MetadataNumber, 0, raw, true), testing::kSecretMetadata);
}

TEST_P(QpdfEncryptionTest, WhatItEncryptsItDecrypts)
{
    const SecurityHandler handler(values_, firstId_, std::string(GetParam().UserPassword));
    // The texts cover the empty one, one of exactly 16 bytes, and one of 33 bytes, which is not a
    // whole number of 16-byte AES blocks, all encrypted for object 7, generation 0.
    const std::string values[] = {"", "A", std::string(16, 'b'), "a title of thirty-three bytes ..."};
    for (const std::string& plain : values) {
        SCOPED_TRACE(plain);
        const std::string cipher = handler.EncryptString(7, 0, plain);
        // RC4 may map a one-byte text onto itself (1 in 256 with the file's random key):
        // only longer texts are sure to change.
        if (plain.size() >= 16) {
            EXPECT_NE(cipher, plain);
        }
        EXPECT_EQ(handler.DecryptString(7, 0, cipher), plain);
        // Object keys differ per object below AES-256.
        if (handler.Revision() < 5 && plain.size() >= 16) {
            EXPECT_NE(handler.DecryptString(8, 0, cipher), plain);
        }
    }
}

// TestName turns each case's Name into the parameter name, which gtest requires to hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, QpdfEncryptionTest, ::testing::ValuesIn(testing::EncryptionCases()),
                         [](const ::testing::TestParamInfo<EncryptionCase>& param) {
                             return testing::TestName(param.param.Name);
                         });

// Dictionaries with plausible bytes of the right sizes: the checks before any password is
// tried see nothing wrong in them.
EncryptionValues AesDictionary(int revision)
{
    EncryptionValues values;
    values.Filter = "Standard";
    // Revision 5 and above gets V 5, a 256-bit length, 48-byte /O and /U, and the /OE, /UE and
    // /Perms entries; lower revisions get V 4, 128 bits and 32-byte /O and /U. Both use one crypt
    // filter, StdCF, for streams and strings.
    values.V = revision >= 5 ? 5 : 4;
    values.R = revision;
    values.Length = revision >= 5 ? 256 : 128;
    values.P = -4;
    const size_t entry = revision >= 5 ? 48 : 32;
    values.O = std::string(entry, 'o');
    values.U = std::string(entry, 'u');
    if (revision >= 5) {
        values.OE = std::string(32, 'e');
        values.UE = std::string(32, 'f');
        values.Perms = std::string(16, 'p');
    }
    values.CryptFilters.push_back({"StdCF", revision >= 5 ? "AESV3" : "AESV2", 16});
    values.StmF = values.StrF = "StdCF";
    return values;
}

TEST(SecurityHandlerTest, EachFaultOfTheDictionaryHasItsOwnMessage)
{
    struct Row {
        const char* Name;
        int Revision;
        std::function<void(EncryptionValues&)> Damage;
        const char* Message;
    };
    // Sizes in the messages follow AesDictionary: revision 4 wants 32-byte /O, revision 6 wants
    // 48-byte /U, 32-byte /OE and /UE, and 16-byte /Perms. AESV3 under revision 4 gets the same
    // refusal as an unknown method.
    const Row rows[] = {
        {"public key", 6, [](EncryptionValues& v) { v.Filter = "Adobe.PubSec"; },
         "公開鍵（証明書）で暗号化されたファイル（/Adobe.PubSec）には対応していません。"},
        {"unknown handler", 4, [](EncryptionValues& v) { v.Filter = "FOPN_foweb"; },
         "未対応のセキュリティハンドラ（/FOPN_foweb）で暗号化されたファイルです。"},
        {"no handler", 4, [](EncryptionValues& v) { v.Filter.clear(); }, "暗号化辞書に /Filter がありません。"},
        {"unknown revision", 6, [](EncryptionValues& v) { v.R = 7; }, "未対応の暗号化リビジョンです（/R 7）。"},
        {"no revision", 4, [](EncryptionValues& v) { v.R.reset(); }, "暗号化辞書に /R がありません。"},
        {"unknown version", 4, [](EncryptionValues& v) { v.V = 3; }, "未対応の暗号化方式です（/V 3）。"},
        {"version and revision disagree", 4, [](EncryptionValues& v) { v.V = 5; },
         "暗号化辞書の /V 5 と /R 4 は組み合わせられません。"},
        {"no flags", 4, [](EncryptionValues& v) { v.P.reset(); }, "暗号化辞書に /P がありません。"},
        {"short owner entry", 4, [](EncryptionValues& v) { v.O->resize(31); },
         "暗号化辞書の /O が短すぎます（32 バイト必要ですが 31 バイトです）。"},
        {"short user entry", 6, [](EncryptionValues& v) { v.U->resize(40); },
         "暗号化辞書の /U が短すぎます（48 バイト必要ですが 40 バイトです）。"},
        {"short owner key", 6, [](EncryptionValues& v) { v.OE->resize(16); },
         "暗号化辞書の /OE が短すぎます（32 バイト必要ですが 16 バイトです）。"},
        {"short user key", 6, [](EncryptionValues& v) { v.UE->clear(); },
         "暗号化辞書の /UE が短すぎます（32 バイト必要ですが 0 バイトです）。"},
        {"no user key", 6, [](EncryptionValues& v) { v.UE.reset(); }, "暗号化辞書に /UE がありません。"},
        {"short permissions", 6, [](EncryptionValues& v) { v.Perms->resize(12); },
         "暗号化辞書の /Perms が短すぎます（16 バイト必要ですが 12 バイトです）。"},
        {"stream filter not defined", 4, [](EncryptionValues& v) { v.StmF = "Secret"; },
         "暗号フィルタ /Secret が暗号化辞書の /CF に定義されていません。"},
        {"string filter not defined", 6, [](EncryptionValues& v) { v.CryptFilters.clear(); },
         "暗号フィルタ /StdCF が暗号化辞書の /CF に定義されていません。"},
        {"unknown filter method", 4, [](EncryptionValues& v) { v.CryptFilters[0].Method = "ChaCha"; },
         "暗号フィルタ /StdCF の方式 /ChaCha には対応していません。"},
        {"AES-256 below revision 5", 4, [](EncryptionValues& v) { v.CryptFilters[0].Method = "AESV3"; },
         "暗号フィルタ /StdCF の方式 /AESV3 には対応していません。"},
        {"RC4 key length off the byte", 3,
         [](EncryptionValues& v) {
             // Length 44 is 5.5 bytes, so it cannot be an RC4 key length.
             v.V = 2;
             v.Length = 44;
         },
         "暗号化辞書の鍵の長さ（/Length 44）が不正です。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EncryptionValues values = AesDictionary(row.Revision);
        row.Damage(values);
        try {
            // No password is passed, so each fault must be found by the checks made before any
            // password is tried; the identifier is any 16 bytes.
            SecurityHandler handler(values, "0123456789abcdef");
            ADD_FAILURE() << "opened";
        } catch (const EPasswordError& error) {
            ADD_FAILURE() << "taken for a password fault: " << error.what();
        } catch (const EPdfError& error) {
            EXPECT_STREQ(error.what(), row.Message);
        }
    }
}

// Every string of an object's text is replaced by the transform of its bytes (as a hexadecimal
// string); nothing else of the text changes, and nothing after a stream's keyword.
TEST(TransformStringsTest, OnlyStringsChangeAndEachWhole)
{
    // Wrapping each string's bytes in brackets makes every transform visible; the expected text
    // holds the wrapped bytes as a hexadecimal string.
    const auto bracket = [](const std::string& bytes) { return "[" + bytes + "]"; };
    const std::string longText(70000, 'x');
    const struct {
        const char* Name;
        std::string Text;
        std::string Expected;
    } rows[] = {
        {"literal and hexadecimal", "<< /A (ab) /B <6364> /C [(e)] >>",
         "<< /A <5B61625D> /B <5B63645D> /C [<5B655D>] >>"},
        {"escapes and nested parentheses", "<< /A (a\\)b(c)) >>", "<< /A <5B6129622863295D> >>"},
        {"a comment is no string", "<< /A 1 % (not a string)\n/B (b) >>", "<< /A 1 % (not a string)\n/B <5B625D> >>"},
        {"dictionaries are no strings", "<</A<</B(b)>>>>", "<</A<</B<5B625D>>>>>"},
        {"stream data is left", "<< /L (l) >>\nstream\n(data)", "<< /L <5B6C5D> >>\nstream\n(data)"},
        {"no strings", "5 0 R", "5 0 R"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TransformStrings(row.Text, bracket), row.Expected);
    }
    // A string longer than the lexer keeps of a token is transformed whole.
    std::string seen;
    // The transform records the bytes it got and returns them, so seen shows whether all 70000
    // bytes arrived in one call.
    TransformStrings("<< /K (" + longText + ") >>", [&](const std::string& bytes) { return seen = bytes; });
    EXPECT_EQ(seen, longText);
}

}  // namespace
}  // namespace pdfparavel
