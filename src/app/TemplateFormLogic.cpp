/*
 * Runs the template picker's logic over plain state. Show fills the one list with the creator or
 * the producer presets and selects the first row. OK copies the selected name into the main
 * window's Edit2 or Edit7, chosen by ForCreator as Show set it. Both buttons end in FormClose,
 * which hides the picker and enables the main window.
 */
#include "app/TemplateFormLogic.h"

#include "app/MainFormLogic.h"

#include <array>

namespace pdfparavel {

namespace {

// One entry per name, without trailing blanks, in the order the picker has always had.
constexpr std::array<std::string_view, 41> Creators = {
    "Adobe Acrobat 3.0",
    "Adobe Acrobat 4.0",
    "Adobe Acrobat 5.0",
    "Adobe Acrobat 6.0",
    "Adobe PageMaker 6.0",
    "Adobe PageMaker 6.5",
    "Adobe InDesign 1.5.2",
    "Adobe Illustrator 5.5",
    "Adobe Illustrator 7.0",
    "Adobe Illustrator 7.0.1",
    "Adobe Illustrator 8.0",
    "Adobe Illustrator 9.0",
    "Adobe Illustrator 9.0.2",
    "Adobe Photoshop 3.0",
    "Adobe Photoshop 4.0",
    "Adobe Photoshop 5.0",
    "Adobe Photoshop 6.0",
    "Acrobat PDFMaker 3.0",
    "Acrobat PDFMaker 4.0",
    "Acrobat PDFMaker 5.0",
    "AdobePS4.DRV Version 4.10",
    "AdobePS4.DRV Version 4.11",
    "AdobePS4.DRV Version 4.31",
    "AdobePS4.DRV Version 4.53",
    "Pscript.dll Version 5.0",
    "PageMaker 6.5",
    "FrameMaker 4.0",
    "FrameMaker 5.0",
    "FrameMaker 6.0",
    "Internet Explorer",
    "Microsoft Access",
    "Microsoft Excel",
    "Microsoft FrontPage",
    "Microsoft PowerPoint",
    "Microsoft Word",
    "LibreOffice Writer",
    "LibreOffice Calc",
    "LibreOffice Impress",
    "LibreOffice Draw",
    "Microsoft Word for Microsoft 365",
    "Microsoft Excel for Microsoft 365",
};

constexpr std::array<std::string_view, 24> Producers = {
    "Acrobat Distiller 2.0",   "Acrobat Distiller 3.0",
    "Acrobat Distiller 4.0",   "Acrobat Distiller 5.0",
    "Acrobat Distiller 6.0",   "Acrobat PDFWriter 2.0",
    "Acrobat PDFWriter 3.0",   "Acrobat PDFWriter 4.0",
    "Acrobat PDFWriter 5.0",   "Acrobat PDFWriter 6.0",
    "Acrobat Web Capture 3.0", "Acrobat Web Capture 4.0",
    "Acrobat Web Capture 5.0", "Acrobat Web Capture 6.0",
    "Adobe PDF Library 1.0",   "Adobe PDF Library 2.0",
    "Adobe PDF Library 3.0",   "Adobe PDF Library 4.0",
    "Adobe PDF Library 5.0",   "Adobe PDF Library 6.0",
    "GPL Ghostscript",         "LibreOffice",
    "Microsoft: Print To PDF", "pdfTeX",
};

}  // namespace

// The spans view namespace-level constexpr arrays, so they stay valid for the whole program.
std::span<const std::string_view> CreatorPresets()
{
    return Creators;
}

std::span<const std::string_view> ProducerPresets()
{
    return Producers;
}

// Keeps a reference, so the main window's state must outlive this object.
TTemplateFormLogic::TTemplateFormLogic(TMainFormState& main) : main_(main)
{
}

void TTemplateFormLogic::Show(bool forCreator)
{
    ForCreator = forCreator;
    const std::span<const std::string_view> presets = forCreator ? CreatorPresets() : ProducerPresets();
    // Copies each preset as a std::string, replacing whatever the list held before, including its
    // one empty entry before the first showing.
    state_.ListBox1Items.assign(presets.begin(), presets.end());
    state_.Visible = true;
    FormShow();
}

void TTemplateFormLogic::FormShow()
{
    // Selecting the first row means OK without a click takes the first preset.
    state_.ListBox1 = 0;
}

void TTemplateFormLogic::Button1Click()
{
    const int index = state_.ListBox1;
    // Without a selection the box keeps its text.
    if (index >= 0 && index < static_cast<int>(state_.ListBox1Items.size()))
        (ForCreator ? main_.Edit2 : main_.Edit7) = state_.ListBox1Items[static_cast<size_t>(index)];
    // OK closes the picker even when nothing was copied.
    FormClose();
}

void TTemplateFormLogic::Button2Click()
{
    FormClose();
}

void TTemplateFormLogic::FormClose()
{
    state_.Visible = false;
    // Closing by either button enables the main window again.
    main_.Enabled = true;
}

}  // namespace pdfparavel
