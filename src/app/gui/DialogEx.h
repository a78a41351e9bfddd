#pragma once

// The open and save dialogs of the main window: the toolkit's file dialogs with
// the PDF filter, kept for the window's lifetime so each offers the last choice.

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QFileDialog;
class QWidget;

namespace pdfparavel {

inline constexpr const char* PdfFilter = "PDF - Portable Document Format (*.pdf)";

class TOpenDialogEx {
public:
    explicit TOpenDialogEx(QWidget* owner);
    virtual ~TOpenDialogEx();
    TOpenDialogEx(const TOpenDialogEx&) = delete;
    TOpenDialogEx& operator=(const TOpenDialogEx&) = delete;

    // True when the user chose a file; its path is then in FileName.
    bool Execute();
    std::string FileName;

    // Caption of a help button; the toolkit's dialogs show none, so both stay dormant.
    QString HelpText = QStringLiteral("ヘルプ(&H)");
    std::function<void(TOpenDialogEx&)> OnHelp;

    QFileDialog& Dialog() { return *dialog_; }

protected:
    std::unique_ptr<QFileDialog> dialog_;
};

// The save dialog: adds ".pdf" to a name typed without an extension and asks
// before an existing file is replaced.
class TSaveDialogEx : public TOpenDialogEx {
public:
    explicit TSaveDialogEx(QWidget* owner);
};

}  // namespace pdfparavel
