#pragma once

namespace pdfparavel {

// Base of the model and writer classes. Assign copies every value from a source
// of the same class and does nothing, without error, for any other source.
class TPersistent {
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;
    virtual void Assign(const TPersistent& source);
};

}  // namespace pdfparavel
