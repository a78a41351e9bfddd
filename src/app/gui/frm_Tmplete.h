/*
 * Declares the template picker widget, which owns its generated form. Pull and Push move the
 * selected row between ListBox1 and a TTemplateFormState, and Form exposes the widgets.
 */
#pragma once

// The template picker: binds the widgets of frm_Tmplete.ui to TTemplateFormLogic.

#include "app/TemplateFormLogic.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmTmpelete;
}

namespace pdfparavel {

class TParavelWindows;

class TfrmTmpelete : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTmpelete(TParavelWindows& windows);
    ~TfrmTmpelete() override;

    Ui::TfrmTmpelete& Form() { return *ui_; }
    void Pull(TTemplateFormState& state) const;
    void Push(const TTemplateFormState& state);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TParavelWindows& windows_;
    std::unique_ptr<Ui::TfrmTmpelete> ui_;
};

}  // namespace pdfparavel
