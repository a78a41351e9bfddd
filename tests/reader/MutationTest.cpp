/*
 * Feeds thousands of damaged copies of four fixture PDFs through the reader and checks that each
 * run either finishes or stops with the reader's own EPdfError, never with another exception and
 * never with a seek before byte 0. Mutator derives every variant from one seeded mt19937, so the
 * same variants come back on each run. GuardedStream wraps the bytes in a MemoryStream and counts
 * negative seeks into a counter owned by the test. Exercise makes the calls a caller would make.
 * The test tallies files opened against files refused and requires both tallies to pass 500.
 */
#include "ReaderTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace pdfparavel::testing {
namespace {

// A memory stream that counts every attempt to go before byte 0; the reader must never try.
class GuardedStream final : public ByteStream {
public:
    // The counter is held by reference, so it must outlive the stream; the analyst that owns the
    // stream is destroyed inside Exercise, before the test reads the count.
    GuardedStream(std::string_view bytes, int& negativeSeeks) : inner_(bytes), negativeSeeks_(negativeSeeks) {}

    int64_t Position() const override { return inner_.Position(); }
    int64_t Size() const override { return inner_.Size(); }
    void Seek(int64_t position) override
    {
        // The negative seek is still passed to the inner stream; the test only checks the count,
        // not what the reader does next.
        if (position < 0)
            ++negativeSeeks_;
        inner_.Seek(position);
    }
    size_t Read(void* buffer, size_t count) override { return inner_.Read(buffer, count); }
    void Write(const void* buffer, size_t count) override { inner_.Write(buffer, count); }
    void SetSize(int64_t size) override { inner_.SetSize(size); }

private:
    MemoryStream inner_;
    int& negativeSeeks_;
};

// Deterministic damage: the same seed gives the same variants on every machine
// (raw engine output only; the standard distributions differ between libraries).
class Mutator {
public:
    explicit Mutator(uint32_t seed) : engine_(seed) {}

    // Takes the bytes by value, so the caller's fixture is untouched. One position `at` in [0,
    // size) is drawn first, then one of eight kinds of damage; cases 0, 6 and 7 ignore `at`.
    std::string Mutate(std::string bytes)
    {
        // Below(0) would take a remainder by zero, so empty input is returned as it is.
        if (bytes.empty())
            return bytes;
        const size_t at = Below(bytes.size());
        switch (Below(8)) {
        case 0:
            // One to four random bytes are overwritten, and the same byte may be hit twice.
            for (size_t i = Below(4) + 1; i > 0; --i)
                bytes[Below(bytes.size())] = static_cast<char>(Below(256));
            break;
        case 1: bytes[at] = Interesting(); break;
        case 2:
            for (size_t i = Below(8) + 1; i > 0; --i)
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), Interesting());
            break;
        // erase stops at the end of the string, so a cut near the end removes only what is left.
        case 3: bytes.erase(at, Below(16) + 1); break;
        // Because `at` is below the size, at least one byte is dropped; with `at` 0 the result is
        // empty.
        case 4: bytes.resize(at); break;
        // Copies up to 64 bytes from a random start, clamped at the end, and inserts the copy at
        // `at`, duplicating a piece of the file.
        case 5: bytes.insert(at, bytes.substr(Below(bytes.size()), Below(64) + 1)); break;
        case 6: ChangeDigit(bytes); break;
        default: ReplaceNumber(bytes); break;
        }
        return bytes;
    }

private:
    // Returns a value in [0, limit); `limit` must not be zero.
    size_t Below(size_t limit) { return static_cast<size_t>(engine_() % limit); }

    char Interesting()
    {
        static constexpr std::string_view kBytes = "0123456789 \n\r\t()<>[]/%R\\-";
        return kBytes[Below(kBytes.size())];
    }

    void ChangeDigit(std::string& bytes)
    {
        // Makes at most 64 random probes for a digit. If none hits one, the bytes stay unchanged,
        // so a file with few digits can come back undamaged from this case.
        for (int tries = 0; tries < 64; ++tries) {
            char& byte = bytes[Below(bytes.size())];
            if (byte >= '0' && byte <= '9') {
                byte = static_cast<char>('0' + Below(10));
                return;
            }
        }
    }

    // Numbers that sit on edges: none, negative, the largest of 32 bits and beyond, ten digits.
    void ReplaceNumber(std::string& bytes)
    {
        static constexpr std::string_view kNumbers[] = {
            "0", "-1", "-7", "2147483647", "2147483648", "9999999999", "99999999999", "8388607", "1000000"};
        // The search runs forward from a random start, so digits that lie only before that start
        // leave the bytes unchanged.
        const size_t start = bytes.find_first_of("0123456789", Below(bytes.size()));
        if (start == std::string::npos)
            return;
        const size_t end = bytes.find_first_not_of("0123456789", start);
        // With "/Count 3 >>" and `start` on the 3, `end` is one past it and "3" becomes one of the
        // edge numbers, for example "2147483648". When `end` is npos, the run reaches the end of
        // the string.
        bytes.replace(start, end == std::string::npos ? std::string::npos : end - start,
                      kNumbers[Below(std::size(kNumbers))]);
    }

    std::mt19937 engine_;
};

// Everything a reader's caller does with a file; only the reader's own errors may come out.
bool Exercise(std::string_view bytes, int& negativeSeeks)
{
    // Returns true when every call completes and false on EPdfError. Any other exception reaches
    // the test, which reports it as foreign.
    TPDFAnalyst analyst;
    try {
        analyst.OpenStream(std::make_unique<GuardedStream>(bytes, negativeSeeks), "mutated.pdf");
        PageObjects pages;
        analyst.ListPages(&pages);
        analyst.FindMediaBoxText(analyst.FirstPageId());
        // Visits at most 32 object numbers from 0. An error from GetGeneration or
        // ReadIntegerObject ends the run as refused.
        for (int32_t id = 0; id < std::min(analyst.ObjectCount(), 32); ++id) {
            analyst.GetGeneration(id);
            analyst.ReadIntegerObject(id);
            ErrorMessageOf([&] { analyst.GetObjectStream(id); });
        }
        return true;
    } catch (const EPdfError&) {
        return false;
    }
}

TEST(Mutation, DamagedFilesEndNormallyOrWithTheReadersError)
{
    const std::string fixtures[] = {
        PdfTemplate::Build(kDocumentTemplate),
        BuildRevisions(kRevisionStyles[0]),
        BuildRevisions(kRevisionStyles[2]),
        MinimalPdf("<< /Title (Mutated) >>", "/Outlines 9 0 R", 3),
    };
    // Four fixtures of 1000 variants each make 4000 runs.
    constexpr int kVariantsPerFixture = 1000;
    // A fixed seed gives the same 4000 variants on every run, so a failing variant number can be
    // reproduced.
    Mutator mutator(20240611);
    int opened = 0;
    int refused = 0;
    for (const std::string& fixture : fixtures) {
        for (int variant = 0; variant < kVariantsPerFixture; ++variant) {
            // Now and then a second round of damage on top of the first.
            std::string bytes = mutator.Mutate(fixture);
            // Variants 0, 4, 8 and so on, 250 per fixture, are damaged twice.
            if (variant % 4 == 0)
                bytes = mutator.Mutate(bytes);
            // Reset for each variant, so a failed expectation names the variant that seeked before
            // byte 0.
            int negativeSeeks = 0;
            try {
                (Exercise(bytes, negativeSeeks) ? opened : refused) += 1;
            } catch (const std::exception& error) {
                ADD_FAILURE() << "variant " << variant << " raised a foreign error: " << error.what();
            }
            EXPECT_EQ(negativeSeeks, 0) << "variant " << variant << " tried to read before byte 0";
        }
    }
    // The damage must reach both outcomes, or the test proves little.
    EXPECT_GT(opened, 500);
    EXPECT_GT(refused, 500);
    // The counts are printed so the split between the two outcomes can be watched when the mutator
    // changes.
    std::printf("mutated files: %d opened, %d refused\n", opened, refused);
}

}  // namespace
}  // namespace pdfparavel::testing
