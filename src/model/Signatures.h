#pragma once

// What a file says about its digital signatures: each signature dictionary's /ByteRange
// (the bytes the signature covers) and a certification's permission level (/Perms
// /DocMDP, its /TransformParams /P). Read, never judged: whether a signature is valid
// is for a signature checker to say.

#include "reader/PDFAnalyst.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pdfparavel {

struct TSignature {
    // Offset and length of the two signed runs; the gap between them holds the signature.
    std::array<int64_t, 4> ByteRange{};
    // The offset just past the last signed byte: the end of the revision it signs.
    int64_t SignedEnd() const { return ByteRange[2] + ByteRange[3]; }
};

// The certification's /P: which later changes keep a certified document's signature valid.
enum class TCertification : int32_t {
    None = 0,
    NoChanges = 1,  // any change invalidates it
    FormFilling = 2,
    Annotations = 3,
};

struct TSignatureFacts {
    std::vector<TSignature> Signatures;
    int32_t SigFlags = 0;
    TCertification Certification = TCertification::None;

    bool Signed() const { return !Signatures.empty(); }
};

// Reads the facts of the file the analyst holds. Damaged parts give no facts rather
// than an error: a file we cannot read a signature from is still shown and saved.
TSignatureFacts ReadSignatureFacts(TPDFAnalyst& analyst);
// True when the form's field tree leads to a signature dictionary; no scan of the file's bytes
// (for one that no byte shows, kept in a compressed object stream).
bool HasFieldSignature(TPDFAnalyst& analyst);
// Only the certification, from the catalog: cheap enough for every save.
TCertification ReadCertification(TPDFAnalyst& analyst);

}  // namespace pdfparavel
