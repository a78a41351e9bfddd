/*
 * Implements the main window: it builds the designer form, sends clicks to the main and
 * custom-page logic through windows_.Bind, copies the logic's state into the widgets (Push) and
 * back (Pull), and watches drops and keys on every child through one event filter. Push relies on
 * SetText, SetIndex and SetChoice, which change a widget only when its value differs, so a push
 * during typing keeps the cursor in place. Every value-carrying widget reports changes to
 * windows_.NoteEdit, which drives the caption's modified marker. Closing asks the logic first and
 * then ends the event loop.
 */
#include "app/gui/frm_Main.h"

#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/WidgetSync.h"
#include "ui_frm_Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTimer>
#include <QUrl>

namespace pdfparavel {

namespace {

// Keeps only URLs that name local files, converted to the local file-name encoding; a null mime
// data or a drag of web links gives an empty list.
std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

bool IsDragEvent(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys that open a date box's dialog, as they open a drop-down list.
bool OpensDateDialog(const QKeyEvent& event)
{
    // The keypad flag is masked off so that Enter on the number pad counts like Return.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Up and Down open the dialog only with Alt alone; F4, Space and Enter open it only with no
    // modifier.
    if (event.key() == Qt::Key_Down || event.key() == Qt::Key_Up)
        return modifiers == Qt::AltModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    return event.key() == Qt::Key_F4 || event.key() == Qt::Key_Space || IsEnter(event.key());
}

// A drop-down list showing a value: its items (with one for a value the list lacks) and the
// item selected.
void SetChoice(QComboBox& combo, std::span<const TChoiceItem> items, std::string_view value)
{
    const TChoiceControl control = ChoiceControl(items, value);
    QStringList wanted;
    for (const std::string& item : control.Items)
        wanted.append(ToQString(item));
    QStringList present;
    for (int index = 0; index < combo.count(); ++index)
        present.append(combo.itemText(index));
    // The list is rebuilt only when its texts differ, so the current item is not lost when the
    // state is pushed with unchanged items.
    if (present != wanted) {
        combo.clear();
        combo.addItems(wanted);
    }
    SetIndex(combo, control.Index);
}

std::string ChoiceOf(const QComboBox& combo, std::span<const TChoiceItem> items)
{
    // Both the index and the shown text are passed, so the value can come from the chosen item or
    // from the extra item that holds a value the list lacks.
    return ChoiceValue(items, combo.currentIndex(), ToUtf8(combo.currentText()));
}

// The page number box's filter over a run of text: the characters the key filter lets through.
QString PageNumberCharacters(const QString& text)
{
    QString kept;
    // The filter is applied one code point at a time, so characters outside the BMP are judged
    // whole, not as surrogate halves.
    for (const char32_t character : text.toUcs4()) {
        if (TMainFormLogic::Edit1KeyPress(character))
            kept.append(QString::fromUcs4(&character, 1));
    }
    return kept;
}

}  // namespace

TfrmMain::TfrmMain(TParavelWindows& windows) : windows_(windows), ui_(std::make_unique<Ui::TfrmMain>())
{
    ui_->setupUi(this);
    SetResizableFrame(*this, windows.Font());
    // Growing the window widens the text boxes and moves what stands right of and below them.
    anchors_ = std::make_unique<TAnchors>(*this);
    setWindowIcon(ApplicationIcon());
    ui_->SpeedButton6->setIcon(TemplatePicture());
    ui_->SpeedButton7->setIcon(TemplatePicture());
    ui_->SpeedButton8->setIcon(HelpPicture());
    // The date boxes look like labels: no frame, the window's face colour. The
    // stand-in font's digits are wider than the original's, so a date gets a touch
    // less spacing to fit the box whole.
    for (QLineEdit* date : {ui_->Edit8, ui_->Edit11}) {
        QPalette palette = date->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        date->setPalette(palette);
        QFont font = date->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        date->setFont(font);
    }
    setAcceptDrops(true);
    // Files dropped anywhere in the window open; without this an edit box under the
    // pointer would take the file's address as text.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Connects signals only after the filters and icons are set up; Connect also looks up
    // children, so it sees the same set of widgets.
    Connect();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::Connect()
{
    TMainFormLogic& logic = windows_.MainLogic();
    // Button1 closes the window, so quitting passes through closeEvent and its unsaved-edits
    // question.
    connect(ui_->Button1, &QPushButton::clicked, this, &QWidget::close);
    windows_.Bind(ui_->Button2, &QPushButton::clicked, this, [&logic] { logic.Button2Click(); });
    windows_.Bind(ui_->Button3, &QPushButton::clicked, this, [&logic] { logic.Button3Click(); });
    windows_.Bind(ui_->SpeedButton1, &QToolButton::clicked, this, [&logic] { logic.SpeedButton1Click(); });
    windows_.Bind(ui_->SpeedButton2, &QToolButton::clicked, this, [&logic] { logic.SpeedButton2Click(); });
    windows_.Bind(ui_->SpeedButton6, &QToolButton::clicked, this, [&logic] { logic.SpeedButton6Click(); });
    windows_.Bind(ui_->SpeedButton7, &QToolButton::clicked, this, [&logic] { logic.SpeedButton7Click(); });
    windows_.Bind(ui_->SpeedButton8, &QToolButton::clicked, this, [&logic] { logic.SpeedButton8Click(); });
    windows_.Bind(ui_->CheckBoxRemoveMetadata, &QCheckBox::clicked, this,
                  [&logic] { logic.CheckBoxRemoveMetadataClick(); });
    TCustomPageLogic& custom = windows_.CustomLogic();
    windows_.Bind(ui_->ButtonCustomAdd, &QPushButton::clicked, this, [&custom] { custom.AddClick(); });
    windows_.Bind(ui_->ButtonCustomChange, &QPushButton::clicked, this, [&custom] { custom.ChangeClick(); });
    windows_.Bind(ui_->ButtonCustomRemove, &QPushButton::clicked, this, [&custom] { custom.RemoveClick(); });
    // The list's row follows the keyboard as the mouse (Delete removes it: see eventFilter).
    windows_.Bind(ui_->ListCustom, &QTreeWidget::currentItemChanged, this,
                  [this, &custom] { custom.ListClick(ui_->ListCustom->currentIndex().row()); });
    // The buttons' keys: open, save, and Escape for the cancel button (which closes).
    const auto shortcut = [this](const QKeySequence& keys, QAbstractButton* button) {
        // The shortcut checks isEnabled itself, so Ctrl+S does nothing while the save button is
        // off.
        connect(new QShortcut(keys, this), &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), ui_->Button2);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), ui_->Button3);
    shortcut(QKeySequence(Qt::Key_Escape), ui_->Button1);
    // Every change of a value the save writes moves the caption's modified marker.
    const auto note = [this] { windows_.NoteEdit(); };
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // textChanged fires for programmatic changes too, so Push's own SetText calls also reach
        // NoteEdit.
        connect(edit, &QLineEdit::textChanged, this, note);
        // A one-line box shows pasted line breaks as spaces; what is saved is what it shows.
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
            if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
                return;
            QString joined = text;
            joined.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            joined.replace(QLatin1Char('\r'), QLatin1Char(' '));
            joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // The cursor moves back by the number of characters removed: for "ab\r\ncd" with the
            // cursor at 6, the joined text "ab cd" is one shorter, so the cursor goes to 5.
            const int cursor = edit->cursorPosition() - static_cast<int>(text.size() - joined.size());
            edit->setText(joined);
            edit->setCursorPosition(cursor);
        });
    }
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::currentIndexChanged, this, note);
    // Only checkable buttons carry a value; plain push and tool buttons are left out.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, note);
    }
}

void TfrmMain::Pull(TMainFormState& state) const
{
    state.Left = x();
    state.Top = y();
    state.ActivePage = ui_->PageControl1->currentIndex();
    state.Edit1 = ToUtf8(ui_->Edit1->text());
    state.Edit2 = ToUtf8(ui_->Edit2->text());
    state.Edit3 = ToUtf8(ui_->Edit3->text());
    state.Edit4 = ToUtf8(ui_->Edit4->text());
    state.Edit5 = ToUtf8(ui_->Edit5->text());
    state.Edit6 = ToUtf8(ui_->Edit6->text());
    state.Edit7 = ToUtf8(ui_->Edit7->text());
    state.Edit8 = ToUtf8(ui_->Edit8->text());
    state.Edit11 = ToUtf8(ui_->Edit11->text());
    state.ComboBox1 = ui_->ComboBox1->currentIndex();
    state.ComboBox4 = ui_->ComboBox4->currentIndex();
    state.ComboBox5 = ui_->ComboBox5->currentIndex();
    // RadioButton3 is the fallback when neither of the other two is checked.
    state.PageModeRadio = ui_->RadioButton4->isChecked()   ? TPageModeRadio::RadioButton4
                          : ui_->RadioButton1->isChecked() ? TPageModeRadio::RadioButton1
                                                           : TPageModeRadio::RadioButton3;
    state.CheckBox8 = ui_->CheckBox8->isChecked();
    state.CheckBox9 = ui_->CheckBox9->isChecked();
    state.CheckBox10 = ui_->CheckBox10->isChecked();
    state.CheckBox11 = ui_->CheckBox11->isChecked();
    state.CheckBox12 = ui_->CheckBox12->isChecked();
    state.CheckBox13 = ui_->CheckBox13->isChecked();
    state.CheckBox14 = ui_->CheckBox14->isChecked();
    state.CheckBoxRemoveMetadata = ui_->CheckBoxRemoveMetadata->isChecked();
    state.CheckBoxRewrite = ui_->CheckBoxRewrite->isChecked();
    // Also writes the custom name and value, into the custom page logic's state rather than into
    // state.
    PullPropertyPages(state);
}

// Reads the property pages; the drop-down lists give their values through ChoiceOf, not their
// indexes.
void TfrmMain::PullPropertyPages(TMainFormState& state) const
{
    state.Language = ToUtf8(ui_->EditLanguage->text());
    state.Trapped = ChoiceOf(*ui_->ComboTrapped, TrappedItems);
    state.PrintScaling = ChoiceOf(*ui_->ComboPrintScaling, PrintScalingItems);
    state.Duplex = ChoiceOf(*ui_->ComboDuplex, DuplexItems);
    state.PickTrayByPDFSize = ChoiceOf(*ui_->ComboPickTray, PickTrayItems);
    state.PrintPageRange = ToUtf8(ui_->EditPrintPageRange->text());
    state.NumCopies = ChoiceOf(*ui_->ComboNumCopies, NumCopiesItems);
    TCustomPageState& custom = windows_.CustomLogic().State();
    custom.Name = ToUtf8(ui_->EditCustomName->text());
    custom.Value = ToUtf8(ui_->EditCustomValue->text());
}

void TfrmMain::PushPropertyPages(const TMainFormState& state)
{
    SetText(*ui_->EditLanguage, state.Language);
    SetChoice(*ui_->ComboTrapped, TrappedItems, state.Trapped);
    SetChoice(*ui_->ComboPrintScaling, PrintScalingItems, state.PrintScaling);
    SetChoice(*ui_->ComboDuplex, DuplexItems, state.Duplex);
    SetChoice(*ui_->ComboPickTray, PickTrayItems, state.PickTrayByPDFSize);
    SetText(*ui_->EditPrintPageRange, state.PrintPageRange);
    SetChoice(*ui_->ComboNumCopies, NumCopiesItems, state.NumCopies);
    const TCustomPageLogic& customLogic = windows_.CustomLogic();
    const TCustomPageState& custom = customLogic.State();
    SetText(*ui_->EditCustomName, custom.Name);
    SetText(*ui_->EditCustomValue, custom.Value);
    QTreeWidget& list = *ui_->ListCustom;
    // Without the blocker, clearing and refilling the list or setting its current item would emit
    // currentItemChanged and call ListClick with a row that is still being built.
    const QSignalBlocker quiet(list);
    // The rows are compared by name and value; the list is rebuilt only when the count or some row
    // differs.
    bool same = list.topLevelItemCount() == static_cast<int>(state.CustomInfo.size());
    for (int row = 0; same && row < list.topLevelItemCount(); ++row) {
        const auto& [name, value] = state.CustomInfo[static_cast<size_t>(row)];
        same = list.topLevelItem(row)->text(0) == ToQString(name) && list.topLevelItem(row)->text(1) == ToQString(value);
    }
    if (!same) {
        list.clear();
        for (const auto& [name, value] : state.CustomInfo)
            list.addTopLevelItem(new QTreeWidgetItem(QStringList{ToQString(name), ToQString(value)}));
    }
    // A negative Selected clears the current item; an index beyond the rows also gives no item.
    list.setCurrentItem(custom.Selected >= 0 ? list.topLevelItem(custom.Selected) : nullptr);
    for (QWidget* value : std::initializer_list<QWidget*>{
             ui_->EditLanguage, ui_->ComboTrapped, ui_->ComboPrintScaling, ui_->ComboDuplex, ui_->ComboPickTray,
             ui_->EditPrintPageRange, ui_->ComboNumCopies, ui_->EditCustomName, ui_->EditCustomValue, ui_->ListCustom,
             ui_->ButtonCustomAdd})
        value->setEnabled(state.ValuesEnabled);
    // Change and Remove need both editable values and a usable selection from the custom logic.
    ui_->ButtonCustomChange->setEnabled(state.ValuesEnabled && customLogic.ChangeEnabled());
    ui_->ButtonCustomRemove->setEnabled(state.ValuesEnabled && customLogic.ChangeEnabled());
}

void TfrmMain::PushCaption(const TMainFormState& state)
{
    setWindowTitle(ToQString(state.Caption));
    ui_->Edit8->setToolTip(ToQString(state.Edit8Hint));
    ui_->Edit11->setToolTip(ToQString(state.Edit11Hint));
    ui_->Edit1->setToolTip(ToQString(state.Edit1Hint));
}

void TfrmMain::ShowStatus()
{
    QLabel& label = *ui_->StatusLabel;
    // The status is shortened in the middle to the label's current width; status_ keeps the full
    // text so the next resize can lay it out again.
    label.setText(label.fontMetrics().elidedText(status_, Qt::ElideMiddle, label.width()));
}

// Anchors run before the status is redrawn, so the elision uses the label's new width.
void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    anchors_->Apply();
    ShowStatus();
}

void TfrmMain::Push(const TMainFormState& state)
{
    PushCaption(state);
    status_ = ToQString(state.Status);
    ShowStatus();
    ui_->StatusLabel->setToolTip(ToQString(state.StatusDetail));
    // Disabling the whole window also makes closeEvent refuse to close.
    setEnabled(state.Enabled);
    ui_->Button3->setEnabled(state.Button3Enabled);
    for (QWidget* value : std::initializer_list<QWidget*>{
             ui_->Edit1, ui_->ComboBox1, ui_->ComboBox4, ui_->ComboBox5, ui_->RadioButton3, ui_->RadioButton4,
             ui_->RadioButton1, ui_->CheckBox8, ui_->CheckBox9, ui_->CheckBox10, ui_->CheckBox11, ui_->CheckBox12,
             ui_->CheckBox13, ui_->CheckBox14, ui_->CheckBoxRemoveMetadata, ui_->CheckBoxRewrite})
        value->setEnabled(state.ValuesEnabled);
    for (QWidget* value : std::initializer_list<QWidget*>{ui_->Edit2, ui_->Edit3, ui_->Edit4, ui_->Edit5, ui_->Edit6,
                                                          ui_->Edit7, ui_->Edit8, ui_->Edit11, ui_->SpeedButton1,
                                                          ui_->SpeedButton2, ui_->SpeedButton6, ui_->SpeedButton7})
        value->setEnabled(InfoBoxesEnabled(state));
    // Focus and selection are set before the text below is pushed; SetText leaves the box alone
    // when the value is unchanged, so the selection stays in that case.
    if (state.FocusPageNumber) {
        ui_->Edit1->setFocus(Qt::OtherFocusReason);
        ui_->Edit1->selectAll();
    }
    ui_->PageControl1->setCurrentIndex(state.ActivePage);
    SetText(*ui_->Edit1, state.Edit1);
    SetText(*ui_->Edit2, state.Edit2);
    SetText(*ui_->Edit3, state.Edit3);
    SetText(*ui_->Edit4, state.Edit4);
    SetText(*ui_->Edit5, state.Edit5);
    SetText(*ui_->Edit6, state.Edit6);
    SetText(*ui_->Edit7, state.Edit7);
    SetText(*ui_->Edit8, state.Edit8);
    SetText(*ui_->Edit11, state.Edit11);
    ui_->Label1->setText(ToQString(state.Label1));
    SetIndex(*ui_->ComboBox1, state.ComboBox1);
    // The list's own items, and one more for a value of the file the list lacks.
    QComboBox& zoom = *ui_->ComboBox4;
    // A count equal to ZoomExtraIndex means only the list's own items are present; the extra item
    // is removed or added to match whether the file carries a zoom the list lacks.
    if (state.ComboBox4Extra.empty()) {
        if (zoom.count() > ZoomExtraIndex)
            zoom.removeItem(ZoomExtraIndex);
        zoom.setToolTip(QString());
    } else {
        if (zoom.count() == ZoomExtraIndex)
            zoom.addItem(QString());
        zoom.setItemText(ZoomExtraIndex, ToQString(state.ComboBox4Extra));
        zoom.setToolTip(ToQString(message::kZoomOfFile));
    }
    // The index is set after the extra item exists, so an index pointing at it is not cut to -1 by
    // SetIndex.
    SetIndex(zoom, state.ComboBox4);
    SetIndex(*ui_->ComboBox5, state.ComboBox5);
    switch (state.PageModeRadio) {
    case TPageModeRadio::RadioButton3: ui_->RadioButton3->setChecked(true); break;
    case TPageModeRadio::RadioButton4: ui_->RadioButton4->setChecked(true); break;
    case TPageModeRadio::RadioButton1: ui_->RadioButton1->setChecked(true); break;
    }
    ui_->CheckBox8->setChecked(state.CheckBox8);
    ui_->CheckBox9->setChecked(state.CheckBox9);
    ui_->CheckBox10->setChecked(state.CheckBox10);
    ui_->CheckBox11->setChecked(state.CheckBox11);
    ui_->CheckBox12->setChecked(state.CheckBox12);
    ui_->CheckBox13->setChecked(state.CheckBox13);
    ui_->CheckBox14->setChecked(state.CheckBox14);
    ui_->CheckBoxRemoveMetadata->setChecked(state.CheckBoxRemoveMetadata);
    ui_->CheckBoxRewrite->setChecked(state.CheckBoxRewrite);
    // Pushed last, after the main page's widgets.
    PushPropertyPages(state);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a show the program asks for runs FormShow; spontaneous show events come from the window
    // system, such as restoring a minimised window, and are ignored.
    if (!event->spontaneous())
        windows_.Run([this] { windows_.MainLogic().FormShow(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Disabled while a dialog is up or a dropped file opens: the system's close
    // command must not end the program under them.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // Unsaved edits: the user saves them, leaves them, or keeps the window.
    bool close = false;
    // FormCloseQuery may show the save question and save; false keeps the window open.
    windows_.Run([this, &close] { close = windows_.MainLogic().FormCloseQuery(); });
    if (!close) {
        event->ignore();
        return;
    }
    windows_.Run([this] { windows_.MainLogic().FormClose(); });
    event->accept();
    // Ends the event loop once the logic has run FormClose.
    QCoreApplication::quit();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    TakeFileDrop(*event);
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* event)
{
    TakeFileDrop(*event);
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    TakeFileDrop(*event);
}

// Returns true whenever the event carries local files, even when the drop is refused, so the event
// filter keeps the event away from the child under the pointer.
bool TfrmMain::TakeFileDrop(QDropEvent& event)
{
    const std::vector<std::string> paths = LocalFiles(event.mimeData());
    if (paths.empty())
        return false;
    // Always a copy: a source told "moved" may delete the file it dragged.
    if (!event.possibleActions().testFlag(Qt::CopyAction)) {
        // A source that offers only move or link is refused outright.
        event.ignore();
        return true;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    // The open runs after the drop is answered: its message boxes must not keep the
    // dragging program waiting for the end of the drop.
    if (event.type() == QEvent::Drop)
        QTimer::singleShot(0, this,
                           [this, paths] { windows_.Run([this, &paths] { windows_.MainLogic().DropFiles(paths); }); });
    return true;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Every child's drag events come here, so an edit box never inserts a dropped file's path as
    // text.
    if (IsDragEvent(event->type()))
        return TakeFileDrop(static_cast<QDropEvent&>(*event));
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // A date box opens its dialog from the keyboard as its button does.
        QToolButton* dateButton = watched == ui_->Edit8    ? ui_->SpeedButton1
                                  : watched == ui_->Edit11 ? ui_->SpeedButton2
                                                           : nullptr;
        if (dateButton && OpensDateDialog(key)) {
            dateButton->click();
            return true;
        }
        if (watched == ui_->ListCustom && key.key() == Qt::Key_Delete && key.modifiers() == Qt::NoModifier) {
            if (ui_->ButtonCustomRemove->isEnabled())
                ui_->ButtonCustomRemove->click();
            // Delete on the list is consumed even when removal is disabled, so the key does
            // nothing else there.
            return true;
        }
        // Enter presses the button that has the focus, as Space does.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Checkboxes and radio buttons are left out, so Enter does not toggle them.
        if (button && IsEnter(key.key()) && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
            button->click();
            return true;
        }
    }
    // The filtering below applies to the page number box only; other widgets pass through the base
    // class.
    if (watched != ui_->Edit1)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::InputMethod) {
        // Text committed by an input method passes the same filter as typed keys.
        auto& input = static_cast<QInputMethodEvent&>(*event);
        const QString kept = PageNumberCharacters(input.commitString());
        // The commit string is replaced only when characters were dropped, keeping the input
        // method's replacement range.
        if (kept != input.commitString())
            input.setCommitString(kept, input.replacementStart(), input.replacementLength());
        // Returns false so the event goes on with the filtered text.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Only typed characters pass the filter; editing keys and shortcuts (paste) go through.
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.isEmpty())
        return false;
    const char32_t key = text.toUcs4().constFirst();
    // Control characters, such as the one Backspace produces, and DEL count as editing, not
    // typing, and are never blocked.
    const bool typed = key >= 0x20 && key != 0x7F;
    // The event is swallowed only when a printable character is rejected by Edit1KeyPress.
    return typed && !TMainFormLogic::Edit1KeyPress(key);
}

}  // namespace pdfparavel
