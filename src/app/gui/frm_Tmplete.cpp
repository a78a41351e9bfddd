/*
 * Connects the template picker's widgets to TTemplateFormLogic. Two preset lists are filled once,
 * at construction, and the two buttons are bound to the logic. Pull reports ListBox1's selected
 * row. Push refills ListBox1, restores its row and shows or hides the dialog.
 */
#include "app/gui/frm_Tmplete.h"

#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/WidgetSync.h"
#include "app/gui/frm_Main.h"
#include "ui_frm_Tmplete.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace pdfparavel {

namespace {

// Adds one row per preset, in the given order, after any rows already in the list.
void FillPresets(QListWidget& list, std::span<const std::string_view> presets)
{
    for (std::string_view preset : presets)
        list.addItem(ToQString(preset));
}

}  // namespace

TfrmTmpelete::TfrmTmpelete(TParavelWindows& windows) : windows_(windows), ui_(std::make_unique<Ui::TfrmTmpelete>())
{
    ui_->setupUi(this);
    SetDialogFrame(*this, windows.Font());
    // Only ListBox1 is refreshed by Push; these two lists keep the presets loaded here.
    FillPresets(*ui_->ListBox3, CreatorPresets());
    FillPresets(*ui_->ListBox2, ProducerPresets());
    TTemplateFormLogic& logic = windows_.TemplateLogic();
    windows_.Bind(ui_->Button1, &QPushButton::clicked, this, [&logic] { logic.Button1Click(); });
    windows_.Bind(ui_->Button2, &QPushButton::clicked, this, [&logic] { logic.Button2Click(); });
}

TfrmTmpelete::~TfrmTmpelete() = default;

void TfrmTmpelete::Pull(TTemplateFormState& state) const
{
    state.ListBox1 = ui_->ListBox1->currentRow();
}

void TfrmTmpelete::Push(const TTemplateFormState& state)
{
    SetItems(*ui_->ListBox1, state.ListBox1Items);
    // The row is set only when it differs from the current one.
    if (ui_->ListBox1->currentRow() != state.ListBox1)
        ui_->ListBox1->setCurrentRow(state.ListBox1);
    ShowDialogAs(*this, state.Visible, *ui_->ListBox1, &windows_.Main());
}

void TfrmTmpelete::closeEvent(QCloseEvent* event)
{
    // As in the date dialog, FormClose runs only while the logic still holds the dialog visible.
    if (windows_.TemplateLogic().State().Visible)
        windows_.Run([this] { windows_.TemplateLogic().FormClose(); });
    event->accept();
}

void TfrmTmpelete::keyPressEvent(QKeyEvent* event)
{
    if (!PressButtonForKey(*event, *this, *ui_->Button1, *ui_->Button2))
        QWidget::keyPressEvent(event);
}

}  // namespace pdfparavel
