#pragma once

// Fonts, pictures and window frames shared by the three windows.

#include <QFont>
#include <QIcon>

class QCoreApplication;
class QWidget;

namespace pdfparavel {

// "ＭＳ Ｐゴシック" at 12 pixels, or the first installed of its stand-ins.
QFont FormFont();
// The program's icon and the pictures of the template and help buttons, drawn
// here so that the program needs no image plug-in.
QIcon ApplicationIcon();
QIcon TemplatePicture();
QIcon HelpPicture();

// A fixed dialog frame: the client area's size, a title bar with the system
// menu and close box, no resizing, no minimise or maximise box.
void SetDialogFrame(QWidget& window);
// Centres a window on the primary screen.
void CentreOnScreen(QWidget& window);
// Centres window over owner's frame, kept inside owner's screen.
void CentreOver(QWidget& window, const QWidget& owner);

// Qt's own texts (file dialogs, the overwrite question, message-box buttons) in
// Japanese, as the rest of the program, whatever the desktop's language. False
// when Qt's translation file is not installed: those texts then stay English.
bool InstallToolkitTranslations(QCoreApplication& application);

}  // namespace pdfparavel
