/*
 * Builds the detailed report text for errors and the fixed message for a read past a stream's end.
 */
#include "Errors.h"

namespace pdfparavel {

std::string EParavelError::Detail() const
{
    std::string text = what();
    // Message "X" at object 12 and offset 3400 gives "X (object 12) (offset 3400)".
    if (objectNumber_ >= 0)
        text += " (object " + std::to_string(objectNumber_) + ")";
    if (offset_ >= 0)
        text += " (offset " + std::to_string(offset_) + ")";
    return text;
}

EReadError::EReadError(int64_t offset) : EPdfError("ストリームの終わりを越えて読み込もうとしました。", -1, offset)
{
}

}  // namespace pdfparavel
