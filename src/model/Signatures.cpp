#include "model/Signatures.h"

#include "platform/Errors.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

namespace {

constexpr size_t kScanBlock = 1024 * 1024;
// No real file carries more; a forged one must not make the list grow without bound.
constexpr size_t kMaxSignatures = 4096;
constexpr std::string_view kByteRangeKey = "/ByteRange";
// The array after the key: four integers and their blanks.
constexpr size_t kByteRangeTextLimit = 128;
constexpr int kMaxDictionaryTokens = 100'000;

std::optional<std::array<int64_t, 4>> ParseByteRange(std::string_view text, int64_t fileSize)
{
    MemoryStream stream(text);
    try {
        if (ReadToken(stream) != "[")
            return std::nullopt;
        std::array<int64_t, 4> range{};
        for (int64_t& value : range) {
            value = StrToInt64Def(ReadToken(stream), -1);
            if (value < 0 || value > fileSize)
                return std::nullopt;
        }
        if (ReadToken(stream) != "]")
            return std::nullopt;
        // The first run must end where the second begins or before it, both inside the file.
        if (range[0] + range[1] > range[2] || range[2] + range[3] > fileSize)
            return std::nullopt;
        return range;
    } catch (const EPdfError&) {
        return std::nullopt;
    }
}

// Every /ByteRange array in the file's bytes. Signature dictionaries are found by
// their bytes: the object tree leading to them may be damaged or spread over revisions.
std::vector<TSignature> FindByteRanges(ByteStream& source)
{
    std::vector<TSignature> found;
    const int64_t size = source.Size();
    const int64_t position = source.Position();
    std::string block;
    for (int64_t start = 0; start < size && found.size() < kMaxSignatures;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(size - start, kScanBlock + kByteRangeTextLimit));
        block.assign(want, '\0');
        source.Seek(start);
        block.resize(source.Read(block.data(), want));
        // A file that shrinks while it is read ends the scan rather than repeating it.
        if (block.empty())
            break;
        const size_t scanEnd = std::min(block.size(), kScanBlock);
        for (size_t at = block.find(kByteRangeKey); at != std::string::npos && at < scanEnd;
             at = block.find(kByteRangeKey, at + 1)) {
            const size_t from = at + kByteRangeKey.size();
            const auto range = ParseByteRange(std::string_view(block).substr(from, kByteRangeTextLimit), size);
            if (range)
                found.push_back(TSignature{*range});
        }
        start += static_cast<int64_t>(scanEnd);
    }
    source.Seek(position);
    return found;
}

// The object number of the reference after the current position ("12 0 R"), -1 for anything else.
int32_t ReadReference(ByteStream& stream)
{
    const int32_t id = StrToIntDef(ReadToken(stream), -1);
    ReadToken(stream);
    return ReadToken(stream) == "R" ? id : -1;
}

// The integer after `key` in an object, or the reference after it (as its object number).
struct KeyValue {
    std::optional<int32_t> Integer;
    int32_t Reference = -1;
};

std::optional<KeyValue> FindKey(TPDFAnalyst& analyst, int32_t id, std::string_view key)
{
    if (!analyst.IsValidId(id) || analyst.IsFree(id))
        return std::nullopt;
    const auto object = analyst.GetObjectStream(id);
    SkipObjectHeader(*object);
    for (int count = 0; count < kMaxDictionaryTokens; ++count) {
        const std::string token = ReadToken(*object);
        if (token == "endobj" || token == "stream")
            return std::nullopt;
        if (token == "(") {
            SkipLiteralString(*object);
        } else if (token == key) {
            const int64_t at = object->Position();
            KeyValue value;
            value.Reference = ReadReference(*object);
            object->Seek(at);
            const std::string first = ReadToken(*object);
            if (value.Reference < 0 && !first.empty() && (first[0] == '-' || (first[0] >= '0' && first[0] <= '9')))
                value.Integer = StrToIntDef(first, 0);
            return value;
        }
    }
    return std::nullopt;
}

// Catalog /Perms -> /DocMDP -> signature dictionary -> its /P. The permissions and the
// transform parameters are read from the signature dictionary's bytes as a whole.
TCertification CertificationOf(TPDFAnalyst& analyst)
{
    const auto perms = FindKey(analyst, analyst.RootId(), "/Perms");
    if (!perms)
        return TCertification::None;
    const int32_t holder = perms->Reference >= 0 ? perms->Reference : analyst.RootId();
    const auto docMdp = FindKey(analyst, holder, "/DocMDP");
    if (!docMdp || !analyst.IsValidId(docMdp->Reference) || analyst.IsFree(docMdp->Reference))
        return TCertification::None;
    const auto level = FindKey(analyst, docMdp->Reference, "/P");
    // Without /P the level is 2.
    const int32_t p = level && level->Integer ? *level->Integer : 2;
    if (p < 1 || p > 3)
        return TCertification::FormFilling;
    return static_cast<TCertification>(p);
}

int32_t ReadSigFlags(TPDFAnalyst& analyst)
{
    const auto form = FindKey(analyst, analyst.RootId(), "/AcroForm");
    if (!form)
        return 0;
    const int32_t holder = form->Reference >= 0 ? form->Reference : analyst.RootId();
    const auto flags = FindKey(analyst, holder, "/SigFlags");
    return flags && flags->Integer ? *flags->Integer : 0;
}

}  // namespace

TSignatureFacts ReadSignatureFacts(TPDFAnalyst& analyst)
{
    TSignatureFacts facts;
    if (!analyst.Stream())
        return facts;
    try {
        facts.Signatures = FindByteRanges(*analyst.Stream());
        facts.SigFlags = ReadSigFlags(analyst);
        facts.Certification = CertificationOf(analyst);
    } catch (const EPdfError&) {
        // What was read so far stands; the rest of a damaged file says nothing.
    }
    return facts;
}

TCertification ReadCertification(TPDFAnalyst& analyst)
{
    try {
        return analyst.Stream() ? CertificationOf(analyst) : TCertification::None;
    } catch (const EPdfError&) {
        return TCertification::None;
    }
}

}  // namespace pdfparavel
