#pragma once

// Fonts, pictures and window frames shared by the three windows.

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSize>

#include <vector>

class QCoreApplication;
class QWidget;

namespace pdfparavel {

// "ＭＳ Ｐゴシック" at 12 pixels, or the first installed of its stand-ins.
QFont FormFont();

// How much larger a font draws than the font the windows were designed with, across and
// down; 1 for the design font and its stand-ins at 12 pixels, never below 1.
struct TFontScale {
    double Across = 1;
    double Down = 1;
};
TFontScale FontScale(const QFont& font);
// Gives a window its font and, as form designers scale a form drawn for one font to
// another, grows the window and every control placed in it by the font's scale: positions
// and sizes alike, so captions keep the room they were designed with. Names, tab order
// and the controls a layout places (tab pages) are left as they are.
void ScaleToFont(QWidget& window, const QFont& font);
// The program's icon and the pictures of the template and help buttons, drawn
// here so that the program needs no image plug-in.
QIcon ApplicationIcon();
QIcon TemplatePicture();
QIcon HelpPicture();

// A fixed dialog frame: the client area's size (grown for the font), a title bar with the
// system menu and close box, no resizing, no minimise or maximise box.
void SetDialogFrame(QWidget& window, const QFont& font);
// A main window's frame: a title bar with the system menu, minimise, maximise and close
// boxes; it may grow, never below the size it was designed at (grown for the font).
void SetResizableFrame(QWidget& window, const QFont& font);

// Controls that follow a window as it grows: each keeps its design geometry and moves or
// widens by the window's growth along the sides its "anchors" property names ("left|right":
// wider; "right": moved; "bottom", "top|bottom" likewise down). Controls without the property
// stay where they were designed. Made while the window still has its design size.
class TAnchors {
public:
    explicit TAnchors(QWidget& window);
    // Places every anchored control for the window's size now.
    void Apply() const;

private:
    struct TAnchored {
        QWidget* Control;
        QRect Design;
        bool Left, Top, Right, Bottom;
    };
    QWidget& window_;
    QSize design_;
    std::vector<TAnchored> anchored_;
};
// Centres a window on the primary screen.
void CentreOnScreen(QWidget& window);
// Centres window over owner's frame, kept inside owner's screen.
void CentreOver(QWidget& window, const QWidget& owner);

// Qt's own texts (file dialogs, the overwrite question, message-box buttons) in
// Japanese, as the rest of the program, whatever the desktop's language. False
// when Qt's translation file is not installed: those texts then stay English.
bool InstallToolkitTranslations(QCoreApplication& application);

}  // namespace pdfparavel
