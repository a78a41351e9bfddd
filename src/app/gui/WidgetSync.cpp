/*
 * Shows and hides a dialog the logic controls, and maps Enter and Escape onto a dialog's buttons.
 */
#include "app/gui/WidgetSync.h"

#include "app/gui/Appearance.h"

#include <QPushButton>

namespace pdfparavel {

void ShowDialogAs(QWidget& dialog, bool visible, QWidget& firstControl, const QWidget* owner)
{
    // Centring happens only on the hidden-to-shown change, so a dialog the user has moved stays
    // where it is while it remains open.
    if (visible && !dialog.isVisible()) {
        if (owner && owner->isVisible())
            CentreOver(dialog, *owner);
        else
            CentreOnScreen(dialog);
        firstControl.setFocus();
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    } else if (!visible && dialog.isVisible()) {
        dialog.hide();
    }
}

bool PressButtonForKey(const QKeyEvent& event, QWidget& dialog, QAbstractButton& ok, QAbstractButton& cancel)
{
    // Any modifier other than the keypad flag, such as Shift+Enter, leaves the key to the dialog.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused push button that is disabled does not swallow Enter; OK is pressed in its
        // place.
        if (auto* focused = qobject_cast<QPushButton*>(dialog.focusWidget()); focused && focused->isEnabled())
            focused->click();
        else
            ok.click();
        return true;
    case Qt::Key_Escape: cancel.click(); return true;
    default: return false;
    }
}

}  // namespace pdfparavel
