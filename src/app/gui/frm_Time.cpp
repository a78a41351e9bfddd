/*
 * Connects the date and time dialog's widgets to the TTimeFormLogic held by TParavelWindows. The
 * constructor binds button clicks, the up-down pair, year edits and month choices to the logic's
 * handlers through windows_.Bind. Pull copies widget values into a TTimeFormState. Push writes a
 * state back and then shows or hides the dialog against the main window. Closing the window and
 * pressing Up or Down in the year box also reach the logic, through windows_.Run.
 */
#include "app/gui/frm_Time.h"

#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/WidgetSync.h"
#include "app/gui/frm_Main.h"
#include "ui_frm_Time.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace pdfparavel {

TfrmTime::TfrmTime(TParavelWindows& windows) : windows_(windows), ui_(std::make_unique<Ui::TfrmTime>())
{
    ui_->setupUi(this);
    SetDialogFrame(*this, windows.Font());
    // The handlers capture this logic reference rather than the form, so each one calls the logic
    // object directly.
    TTimeFormLogic& logic = windows_.TimeLogic();
    windows_.Bind(ui_->Button1, &QPushButton::clicked, this, [&logic] { logic.Button1Click(); });
    windows_.Bind(ui_->Button2, &QPushButton::clicked, this, [&logic] { logic.Button2Click(); });
    windows_.Bind(ui_->Button3, &QPushButton::clicked, this, [&logic] { logic.Button3Click(); });
    // Both halves of the up-down pair share one handler: +1 for the up arrow and -1 for the down
    // arrow.
    windows_.Bind(ui_->UpDown1Up, &QToolButton::clicked, this, [&logic] { logic.UpDown1Click(1); });
    windows_.Bind(ui_->UpDown1Down, &QToolButton::clicked, this, [&logic] { logic.UpDown1Click(-1); });
    // The year is typed as digits; the day list follows the year and the month.
    ui_->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    // Qt emits textEdited only for user edits, not for setText calls, so a year placed in the box
    // by code does not raise DateChanged through this signal.
    windows_.Bind(ui_->Edit1, &QLineEdit::textEdited, this, [&logic] { logic.DateChanged(); });
    // activated likewise fires only on a user's choice, not on index changes made in code.
    windows_.Bind(ui_->ComboBox1, &QComboBox::activated, this, [&logic] { logic.DateChanged(); });
    // The arrow keys in the year box work the up-down arrows.
    ui_->Edit1->installEventFilter(this);
}

TfrmTime::~TfrmTime() = default;

void TfrmTime::Pull(TTimeFormState& state) const
{
    state.Edit1 = ToUtf8(ui_->Edit1->text());
    state.ComboBox1 = ui_->ComboBox1->currentIndex();
    state.ComboBox2 = ui_->ComboBox2->currentIndex();
    state.ComboBox3 = ui_->ComboBox3->currentIndex();
    state.ComboBox4 = ui_->ComboBox4->currentIndex();
    state.ComboBox5 = ui_->ComboBox5->currentIndex();
    state.CheckBox1 = ui_->CheckBox1->isChecked();
    state.CheckBox2 = ui_->CheckBox2->isChecked();
}

void TfrmTime::Push(const TTimeFormState& state)
{
    setWindowTitle(ToQString(state.Caption));
    SetText(*ui_->Edit1, state.Edit1);
    SetItems(*ui_->ComboBox1, state.ComboBox1Items);
    SetItems(*ui_->ComboBox2, state.ComboBox2Items);
    SetItems(*ui_->ComboBox3, state.ComboBox3Items);
    SetItems(*ui_->ComboBox4, state.ComboBox4Items);
    SetItems(*ui_->ComboBox5, state.ComboBox5Items);
    // All five item lists are replaced before any index is set, so each index applies to the new
    // items.
    SetIndex(*ui_->ComboBox1, state.ComboBox1);
    SetIndex(*ui_->ComboBox2, state.ComboBox2);
    SetIndex(*ui_->ComboBox3, state.ComboBox3);
    SetIndex(*ui_->ComboBox4, state.ComboBox4);
    SetIndex(*ui_->ComboBox5, state.ComboBox5);
    ui_->CheckBox1->setChecked(state.CheckBox1);
    ui_->CheckBox2->setChecked(state.CheckBox2);
    // Visibility is handled last, once every widget holds the new state.
    ShowDialogAs(*this, state.Visible, *ui_->Edit1, &windows_.Main());
}

void TfrmTime::closeEvent(QCloseEvent* event)
{
    // The logic hears of the close only while its state still says visible; the window closes
    // either way.
    if (windows_.TimeLogic().State().Visible)
        windows_.Run([this] { windows_.TimeLogic().FormClose(); });
    event->accept();
}

bool TfrmTime::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui_->Edit1 || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys return false, so the line edit receives them as usual.
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // Up steps by +1 and Down by -1, as the arrow buttons do; returning true keeps the key from
    // reaching the line edit.
    windows_.Run([this, key] { windows_.TimeLogic().UpDown1Click(key == Qt::Key_Up ? 1 : -1); });
    return true;
}

void TfrmTime::keyPressEvent(QKeyEvent* event)
{
    // Keys that PressButtonForKey does not turn into a click on Button1 or Button2 fall through to
    // the default handling.
    if (!PressButtonForKey(*event, *this, *ui_->Button1, *ui_->Button2))
        QWidget::keyPressEvent(event);
}

}  // namespace pdfparavel
