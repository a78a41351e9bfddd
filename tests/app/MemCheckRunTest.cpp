// Linked with the program's operator new replacement: counts real allocations.

#include "app/MainFormLogic.h"
#include "app/MemCheck.h"
#include "app/TemplateFormLogic.h"
#include "app/TimeFormLogic.h"

#include "FakeShell.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace pdfparavel {
namespace {

TEST(MemCheckRun, NormalRunLeavesNothingBehind)
{
    testing::TempDir dir;
    const std::string source = dir.Write("report.pdf", testing::MinimalPdf("<< /Title (Report) >>", "", 3));
    StartMemCheck();
    {
        TCountingScope program;
        // The shell lives inside the scope: its answers and records are the program's too here.
        testing::FakeShell shell;
        auto main = std::make_unique<TMainFormLogic>(shell);
        auto templates = std::make_unique<TTemplateFormLogic>(main->State());
        auto time = std::make_unique<TTimeFormLogic>(main->State(), main->ClockSource());
        main->AttachDialogs(templates.get(), time.get());
        main->FormCreate();
        time->FormCreate();
        main->FormShow();
        ASSERT_EQ(main->OpenDocument(source), TOpenOutcome::Shown);
        main->SpeedButton6Click();
        templates->Button1Click();
        main->SpeedButton1Click();
        time->Button3Click();
        time->Button1Click();
        main->State().Edit3 = "A title long enough to need a block of its own";
        shell.SaveAnswers = {dir.File("saved.pdf")};
        main->Button3Click();
        main->FormClose();
        EXPECT_GT(MemCheckBlockCount(), 0);
    }
    EXPECT_EQ(StopMemCheck(), std::nullopt) << MemCheckBlockCount();
    EXPECT_TRUE(testing::ReadFileBytes(dir.File("saved.pdf")).size() > 0);
}

TEST(MemCheckRun, LeakedBlockIsReported)
{
    StartMemCheck();
    std::unique_ptr<int> kept;
    {
        TCountingScope program;
        kept = std::make_unique<int>(1);
        // A block released by other code still leaves the count.
        auto* elsewhere = new std::string(100, 'x');
        {
            TToolkitScope toolkit;
            auto uncounted = std::make_unique<std::string>(100, 'y');
            delete elsewhere;
        }
        EXPECT_EQ(MemCheckBlockCount(), 1);
    }
    EXPECT_EQ(StopMemCheck(), "1 回メモリーを解放し忘れています");
    kept.reset();  // after the stop: no longer counted, and no harm done
    EXPECT_EQ(MemCheckBlockCount(), 1);
}

}  // namespace
}  // namespace pdfparavel
