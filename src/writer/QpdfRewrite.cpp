#include "writer/QpdfRewrite.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <vector>

namespace pdfparavel {

namespace {

class SinkPipeline final : public Pipeline {
public:
    explicit SinkPipeline(const QpdfSink& sink) : Pipeline("paravel-target", nullptr), sink_(sink) {}
    void write(unsigned char const* data, size_t length) override { sink_(data, length); }
    void finish() override {}

private:
    const QpdfSink& sink_;
};

// Any warning means the library repaired or guessed something: the file is not rewritten.
void RefuseOnWarning(QPDF& pdf)
{
    if (!pdf.anyWarnings())
        return;
    const std::vector<QPDFExc> warnings = pdf.getWarnings();
    throw QpdfRefusal{warnings.empty() ? std::string() : std::string(warnings.front().what())};
}

}  // namespace

void QpdfRewrite(const std::string& source, const std::optional<std::string>& password, const QpdfSink& sink)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // A file the library would have to rebuild is refused rather than rewritten from a guess.
        pdf.setAttemptRecovery(false);
        pdf.processFile(source.c_str(), password ? password->c_str() : nullptr);
        RefuseOnWarning(pdf);
        SinkPipeline pipeline(sink);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&pipeline);
        writer.setPreserveEncryption(true);
        writer.setObjectStreamMode(qpdf_o_preserve);
        // Stream data as it stands: neither decoded nor compressed anew.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setLinearization(false);
        writer.write();
        RefuseOnWarning(pdf);
    } catch (const QpdfRefusal&) {
        throw;
    } catch (const std::exception& error) {
        throw QpdfRefusal{error.what()};
    }
}

}  // namespace pdfparavel
