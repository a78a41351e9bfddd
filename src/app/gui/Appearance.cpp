/*
 * Gives the windows their shared look. It picks the form font, measures how much larger that font
 * draws than the design font, and grows every designer-placed control and the window itself by
 * that ratio when a dialog frame or a resizable frame is set. TAnchors records the anchored
 * controls' design geometry when it is built; Apply then moves or widens them by how far the
 * window has grown past that size. Icons are painted in code at several sizes. The other functions
 * centre windows and load the toolkit's Japanese translations.
 */
#include "app/gui/Appearance.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTranslator>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pdfparavel {

namespace {

// Pixel size of the form font; the design measurements below were taken at this size.
constexpr int FormFontPixels = 12;

// What the design font (IPAPGothic, the stand-in the windows were laid out with, at 12
// pixels) measures on the sample: its line height and the sample's width. Differences
// below DesignTolerance are the rasteriser's, not another font's.
const char* const DesignSample = "ページにウインドウサイズを合わせる(R) : 2004.07.04 18:36:00";
constexpr double DesignHeight = 12.906;
constexpr double DesignSampleWidth = 328.656;
// A ratio must pass 1.02 to count as growth: a sample 330 wide over 328.656 is about 1.004, so the
// scale stays 1.
constexpr double DesignTolerance = 0.02;

double GrowthOver(double measured, double design)
{
    // Never below 1: a font that draws smaller keeps the design layout rather than shrinking it. A
    // height of 14.2 over 12.906 gives a scale of about 1.10.
    const double ratio = measured / design;
    return ratio < 1 + DesignTolerance ? 1.0 : ratio;
}

// A control the form designer placed: named, not one of the toolkit's own parts, and not
// placed by a layout (the pages of a tab control).
bool IsPlaced(const QWidget& control)
{
    const QString name = control.objectName();
    // Names starting with "qt_" belong to the toolkit's internal children. Windows are skipped
    // because they are sized on their own.
    if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || control.isWindow())
        return false;
    const QWidget* parent = control.parentWidget();
    // A parent with a layout positions its children itself, so geometry set here would be
    // overridden.
    return parent && !parent->layout();
}

// Scales each edge, so that controls that touched at the design font still touch.
QRect Scaled(const QRect& design, const TFontScale& scale)
{
    const auto edge = [](int at, double by) { return static_cast<int>(std::lround(at * by)); };
    const int left = edge(design.left(), scale.Across);
    const int top = edge(design.top(), scale.Down);
    // Width and height come from the scaled right and bottom edges, not from scaling the size, so
    // rounding opens no gaps. At 1.15, left 10 and width 5 give left 12 (11.5 rounded) and right
    // 17 (17.25), so width 5, and a neighbour starting at 15 also starts at 17.
    return QRect(left, top, edge(design.left() + design.width(), scale.Across) - left,
                 edge(design.top() + design.height(), scale.Down) - top);
}

QPixmap Painted(int size, void (*paint)(QPainter&, qreal))
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The unit is a sixteenth of the side, so each paint function draws on a 16 by 16 grid at any
    // size; at 48 pixels one unit is 3 pixels.
    paint(painter, size / 16.0);
    return pixmap;
}

QIcon IconOf(void (*paint)(QPainter&, qreal))
{
    QIcon icon;
    // Adding one pixmap per size lets the icon use a sharp rendering instead of scaling a single
    // image.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(Painted(size, paint));
    return icon;
}

// A page with a folded corner and a blue band: the document whose properties change.
void PaintApplication(QPainter& painter, qreal unit)
{
    QPainterPath page;
    page.moveTo(3 * unit, 1 * unit);
    page.lineTo(10 * unit, 1 * unit);
    page.lineTo(13 * unit, 4 * unit);
    page.lineTo(13 * unit, 15 * unit);
    page.lineTo(3 * unit, 15 * unit);
    page.closeSubpath();
    painter.setPen(QPen(QColor(0x44, 0x44, 0x44), unit * 0.6));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setBrush(QColor(0xC0, 0x39, 0x2B));
    painter.setPen(Qt::NoPen);
    // Drawn after the outline without a pen and inset by 0.3 units, so the page's border stays
    // visible around the band.
    painter.drawRect(QRectF(3.3 * unit, 9 * unit, 9.4 * unit, 3 * unit));
    painter.setPen(QPen(QColor(0x88, 0x88, 0x88), unit * 0.6));
    for (qreal y : {4.0, 5.7, 7.4})
        painter.drawLine(QPointF(5 * unit, y * unit), QPointF(10.5 * unit, y * unit));
}

// A small list: three lines with bullets.
void PaintTemplate(QPainter& painter, qreal unit)
{
    painter.setPen(Qt::NoPen);
    for (qreal y : {3.0, 7.0, 11.0}) {
        painter.setBrush(QColor(0x2E, 0x6D, 0xB4));
        painter.drawEllipse(QRectF(2 * unit, y * unit, 2.2 * unit, 2.2 * unit));
        painter.setBrush(QColor(0x55, 0x55, 0x55));
        painter.drawRect(QRectF(5.5 * unit, (y + 0.6) * unit, 8.5 * unit, 1.1 * unit));
    }
}

// A question mark in a blue circle.
void PaintHelp(QPainter& painter, qreal unit)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x6D, 0xB4));
    painter.drawEllipse(QRectF(1 * unit, 1 * unit, 14 * unit, 14 * unit));
    QFont font = painter.font();
    // The glyph is 11 units high, filling most of the 14-unit circle, and is centred over the
    // whole 16-unit square.
    font.setPixelSize(static_cast<int>(11 * unit));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 16 * unit, 16 * unit), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QFont FormFont()
{
    QFont font;
    const QStringList installed = QFontDatabase::families();
    // Takes the first installed family in this order. When none is installed, the default family
    // is kept and only the pixel size is set.
    for (const char* family : {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic"}) {
        const QString name = QString::fromUtf8(family);
        if (installed.contains(name)) {
            font.setFamilies({name});
            break;
        }
    }
    font.setPixelSize(FormFontPixels);
    return font;
}

QIcon ApplicationIcon()
{
    return IconOf(PaintApplication);
}

QIcon TemplatePicture()
{
    return IconOf(PaintTemplate);
}

QIcon HelpPicture()
{
    return IconOf(PaintHelp);
}

TFontScale FontScale(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Across compares the sample's advance width, and Down compares the line height, each with its
    // design measurement.
    return {GrowthOver(metrics.horizontalAdvance(QString::fromUtf8(DesignSample)), DesignSampleWidth),
            GrowthOver(metrics.height(), DesignHeight)};
}

void ScaleToFont(QWidget& window, const QFont& font)
{
    window.setFont(font);
    const TFontScale scale = FontScale(font);
    // At scale 1 in both directions nothing moves, so the designer's geometry is kept exactly.
    if (scale.Across == 1 && scale.Down == 1)
        return;
    // findChildren searches recursively, so controls nested in group boxes are scaled as well,
    // each in its parent's coordinates.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (IsPlaced(*control))
            control->setGeometry(Scaled(control->geometry(), scale));
    }
    // The window's size is scaled as a rectangle at the origin, so it rounds the same way as the
    // controls' right and bottom edges.
    window.resize(Scaled(QRect(QPoint(), window.size()), scale).size());
}

void SetDialogFrame(QWidget& window, const QFont& font)
{
    window.setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ScaleToFont(window, font);
    // Fixed only after scaling, so the frame keeps the grown size.
    window.setFixedSize(window.size());
}

void SetResizableFrame(QWidget& window, const QFont& font)
{
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint);
    ScaleToFont(window, font);
    // The minimum is the scaled size: the window can be enlarged but never shrunk below it.
    window.setMinimumSize(window.size());
}

TAnchors::TAnchors(QWidget& window) : window_(window), design_(window.size())
{
    // Only controls that carry an "anchors" property are recorded, with the geometry they have
    // now; design_ is the baseline that Apply measures growth from.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const QVariant anchors = control->property("anchors");
        if (!anchors.isValid())
            continue;
        // Sides are split on '|' and matched as whole words, so "left|right" sets Left and Right,
        // and unknown words are ignored.
        const QStringList sides = anchors.toString().split(QLatin1Char('|'));
        anchored_.push_back({control, control->geometry(), sides.contains(QStringLiteral("left")),
                             sides.contains(QStringLiteral("top")), sides.contains(QStringLiteral("right")),
                             sides.contains(QStringLiteral("bottom"))});
    }
}

void TAnchors::Apply() const
{
    // The growth past the design size; a window is never smaller than that.
    const int wider = std::max(0, window_.width() - design_.width());
    const int higher = std::max(0, window_.height() - design_.height());
    for (const TAnchored& anchored : anchored_) {
        QRect place = anchored.Design;
        // Anchoring on both sides stretches the control, the far side alone moves it, and a
        // left-only or top-only control stays put. For a window 100 wider, "left|right" grows by
        // 100 and "right" moves 100.
        if (anchored.Right && anchored.Left)
            place.setWidth(place.width() + wider);
        else if (anchored.Right)
            place.translate(wider, 0);
        if (anchored.Bottom && anchored.Top)
            place.setHeight(place.height() + higher);
        else if (anchored.Bottom)
            place.translate(0, higher);
        // Always computed from the design geometry, so repeated Apply calls do not add up.
        anchored.Control->setGeometry(place);
    }
}

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the window stays where it is.
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void CentreOver(QWidget& window, const QWidget& owner)
{
    QPoint place = owner.frameGeometry().center() - QPoint(window.width() / 2, window.height() / 2);
    if (const QScreen* screen = owner.screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the window's top-left corner inside the owner's available area. std::max keeps the
        // upper bound no lower than the lower bound, which std::clamp requires, so a window larger
        // than the area sits at the area's left or top edge.
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - window.width())));
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - window.height())));
    }
    window.move(place);
}

bool InstallToolkitTranslations(QCoreApplication& application)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The default locale is set before the load and stays set even if the load fails.
    QLocale::setDefault(japanese);
    auto translator = std::make_unique<QTranslator>(&application);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // If loading fails, the unique_ptr deletes the translator. On success, ownership passes to its
    // parent, the application.
    application.installTranslator(translator.release());
    return true;
}

}  // namespace pdfparavel
