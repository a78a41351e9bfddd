#pragma once

// The main window: binds the widgets of frm_Main.ui to TMainFormLogic.

#include "app/MainFormLogic.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmMain;
}

namespace pdfparavel {

class TAnchors;
class TParavelWindows;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(TParavelWindows& windows);
    ~TfrmMain() override;

    Ui::TfrmMain& Form() { return *ui_; }
    void Pull(TMainFormState& state) const;
    void Push(const TMainFormState& state);
    void PushCaption(const TMainFormState& state);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    // A drag that carries local files belongs to the window, over any child: true
    // when taken. Other drags (plain text) are left to the widget under the pointer.
    bool TakeFileDrop(QDropEvent& event);
    // The status line's text, shortened with "…" to the label's width.
    void ShowStatus();
    // The pages beside 文書情報 and 表示オプション.
    void PullPropertyPages(TMainFormState& state) const;
    void PushPropertyPages(const TMainFormState& state);

    TParavelWindows& windows_;
    std::unique_ptr<Ui::TfrmMain> ui_;
    std::unique_ptr<TAnchors> anchors_;
    QString status_;
};

}  // namespace pdfparavel
