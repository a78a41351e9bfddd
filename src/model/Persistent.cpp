/*
 * Gives the base Assign an empty body: it copies nothing and raises no error.
 */
#include "model/Persistent.h"

namespace pdfparavel {

// The fallback a derived Assign reaches for a source of another class.
void TPersistent::Assign(const TPersistent&)
{
}

}  // namespace pdfparavel
