/*
 * Declares the date and time dialog widget. It keeps a reference to the window set and owns the
 * generated form. Pull and Push move values between the widgets and a TTimeFormState, and Form
 * exposes the widgets directly.
 */
#pragma once

// The date and time dialog: binds the widgets of frm_Time.ui to TTimeFormLogic.

#include "app/TimeFormLogic.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmTime;
}

namespace pdfparavel {

class TParavelWindows;

class TfrmTime : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTime(TParavelWindows& windows);
    ~TfrmTime() override;

    Ui::TfrmTime& Form() { return *ui_; }
    void Pull(TTimeFormState& state) const;
    void Push(const TTimeFormState& state);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TParavelWindows& windows_;
    std::unique_ptr<Ui::TfrmTime> ui_;
};

}  // namespace pdfparavel
