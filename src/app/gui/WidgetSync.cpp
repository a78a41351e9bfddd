#include "app/gui/WidgetSync.h"

#include "app/gui/Appearance.h"

namespace pdfparavel {

void ShowDialogAs(QWidget& dialog, bool visible, QWidget& firstControl)
{
    if (visible && !dialog.isVisible()) {
        CentreOnScreen(dialog);
        firstControl.setFocus();
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    } else if (!visible && dialog.isVisible()) {
        dialog.hide();
    }
}

}  // namespace pdfparavel
