#include "model/Signatures.h"

#include "platform/Errors.h"

#include "reader/PdfObject.h"

#include <algorithm>
#include <optional>
#include <set>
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
// Forms with this many fields do not exist; a forged tree stops here.
constexpr size_t kMaxFieldVisits = 100'000;

// A /ByteRange value: an array of four integers whose first run ends where the second begins
// or before it, both inside the file.
std::optional<std::array<int64_t, 4>> ByteRangeOf(const PdfObject& value, int64_t fileSize)
{
    if (value.Type != PdfObject::Kind::Array || value.Items.size() != 4)
        return std::nullopt;
    std::array<int64_t, 4> range{};
    for (size_t i = 0; i < 4; ++i) {
        if (value.Items[i].Type != PdfObject::Kind::Integer || value.Items[i].Integer < 0 ||
            value.Items[i].Integer > fileSize)
            return std::nullopt;
        range[i] = value.Items[i].Integer;
    }
    if (range[0] + range[1] > range[2] || range[2] + range[3] > fileSize)
        return std::nullopt;
    return range;
}

// The four integers of "[a b c d]" as the text after a /ByteRange key has them.
std::optional<std::array<int64_t, 4>> ParseByteRange(std::string_view text, int64_t fileSize)
{
    MemoryStream stream(text);
    try {
        return ByteRangeOf(ObjectParser(stream, -1).ParseValue(), fileSize);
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

// A dictionary value of `holder`, through a reference; null for anything else.
PdfObject DictionaryOf(ObjectStore& store, const PdfObject& holder, std::string_view key)
{
    const PdfObject* value = holder.Get(key);
    if (!value)
        return {};
    PdfObject resolved = store.Resolve(*value);
    return resolved.IsDictionary() ? resolved : PdfObject{};
}

PdfObject Catalog(TPDFAnalyst& analyst)
{
    if (!analyst.IsValidId(analyst.RootId()) || !analyst.Objects().HasBytes(analyst.RootId()))
        return {};
    return analyst.Objects().Parse(analyst.RootId());
}

// Catalog /Perms -> /DocMDP -> signature dictionary -> the /Reference entry whose
// /TransformMethod is /DocMDP -> its /TransformParams /P.
TCertification CertificationOf(TPDFAnalyst& analyst)
{
    ObjectStore& store = analyst.Objects();
    const PdfObject perms = DictionaryOf(store, Catalog(analyst), "Perms");
    const PdfObject signature = DictionaryOf(store, perms, "DocMDP");
    if (!signature.IsDictionary())
        return TCertification::None;
    // Some writers put the parameters in the signature dictionary itself.
    PdfObject params = DictionaryOf(store, signature, "TransformParams");
    if (const PdfObject* references = signature.Get("Reference")) {
        const PdfObject list = store.Resolve(*references);
        for (const PdfObject& item : list.Items) {
            const PdfObject reference = store.Resolve(item);
            const PdfObject* method = reference.Get("TransformMethod");
            if (method && method->IsName("DocMDP")) {
                params = DictionaryOf(store, reference, "TransformParams");
                break;
            }
        }
    }
    // Without /P the level is 2.
    const PdfObject* level = params.Get("P");
    const int64_t p = level ? store.Resolve(*level).IntegerOr(2) : 2;
    if (p < 1 || p > 3)
        return TCertification::FormFilling;
    return static_cast<TCertification>(p);
}

// Signature fields and the signature dictionaries they hold, through the form's field tree:
// this finds signature dictionaries kept in object streams, which no scan of the file's
// bytes sees. A field's type may be inherited from its parent.
void WalkSignatureFields(ObjectStore& store, const PdfObject& form, int64_t fileSize, std::vector<TSignature>& found)
{
    struct Pending {
        PdfObject Value;
        bool Signature = false;  // inherited /FT /Sig
    };
    std::vector<Pending> pending;
    if (const PdfObject* fields = form.Get("Fields")) {
        PdfObject list = store.Resolve(*fields);
        for (PdfObject& field : list.Items)
            pending.push_back({std::move(field), false});
    }
    std::set<int64_t> visited;
    for (size_t steps = 0; !pending.empty() && steps < kMaxFieldVisits && found.size() < kMaxSignatures; ++steps) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        if (next.Value.Type == PdfObject::Kind::Reference && !visited.insert(next.Value.Integer).second)
            continue;
        PdfObject field;
        try {
            field = store.Resolve(next.Value);
        } catch (const EPdfError&) {
            continue;  // one damaged field hides only itself
        }
        if (!field.IsDictionary())
            continue;
        const PdfObject* type = field.Get("FT");
        const bool signature = type ? type->IsName("Sig") : next.Signature;
        if (signature) {
            const PdfObject value = DictionaryOf(store, field, "V");
            if (const PdfObject* range = value.Get("ByteRange")) {
                if (const auto numbers = ByteRangeOf(store.Resolve(*range), fileSize))
                    found.push_back(TSignature{*numbers});
            }
        }
        if (const PdfObject* kids = field.Get("Kids")) {
            PdfObject list = store.Resolve(*kids);
            for (PdfObject& kid : list.Items)
                pending.push_back({std::move(kid), signature});
        }
    }
}

}  // namespace

TSignatureFacts ReadSignatureFacts(TPDFAnalyst& analyst)
{
    TSignatureFacts facts;
    if (!analyst.Stream())
        return facts;
    try {
        facts.Signatures = FindByteRanges(*analyst.Stream());
        const PdfObject form = DictionaryOf(analyst.Objects(), Catalog(analyst), "AcroForm");
        if (const PdfObject* flags = form.Get("SigFlags"))
            facts.SigFlags = static_cast<int32_t>(analyst.Objects().Resolve(*flags).IntegerOr(0));
        WalkSignatureFields(analyst.Objects(), form, analyst.Stream()->Size(), facts.Signatures);
        facts.Certification = CertificationOf(analyst);
    } catch (const EPdfError&) {
        // What was read so far stands; the rest of a damaged file says nothing.
    }
    // A signature the scan and the field tree both found is one signature; file order.
    std::sort(facts.Signatures.begin(), facts.Signatures.end(),
              [](const TSignature& a, const TSignature& b) { return a.ByteRange < b.ByteRange; });
    facts.Signatures.erase(
        std::unique(facts.Signatures.begin(), facts.Signatures.end(),
                    [](const TSignature& a, const TSignature& b) { return a.ByteRange == b.ByteRange; }),
        facts.Signatures.end());
    return facts;
}

bool HasFieldSignature(TPDFAnalyst& analyst)
{
    std::vector<TSignature> found;
    if (!analyst.Stream())
        return false;
    try {
        const PdfObject form = DictionaryOf(analyst.Objects(), Catalog(analyst), "AcroForm");
        WalkSignatureFields(analyst.Objects(), form, analyst.Stream()->Size(), found);
    } catch (const EPdfError&) {
        // What was found so far stands.
    }
    return !found.empty();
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
