/*
 * Implements the shell services the form logic calls, using Qt dialogs, message boxes, the
 * override cursor, the screens list and the desktop's file opener. Settings go through the
 * profile-file functions under the file name given at construction. SetOwner must run with a
 * non-null window before either file dialog is used, because it creates both dialogs. Calls that
 * touch widgets run inside a TToolkitScope. The two free functions at the end work out the
 * settings and help file paths from the program's own location.
 */
#include "app/gui/QtShell.h"

#include "app/MemCheck.h"
#include "app/ProfileFile.h"
#include "app/m_Link.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace pdfparavel {

namespace {

// Turns a path in the system's local file-name encoding into a QString; ToNative is its reverse,
// so a path survives the round trip.
QString FromNative(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToNative(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Builds the caption for every box except ReportError's, from ApplicationTitle; the explicit
// length means no terminating NUL is needed.
QString Caption()
{
    return QString::fromUtf8(ApplicationTitle.data(), static_cast<qsizetype>(ApplicationTitle.size()));
}

// The dialog starts at the caller's current name; fileName is replaced only when the user accepts,
// so on cancel it keeps its old value.
bool Execute(TOpenDialogEx& dialog, std::string& fileName)
{
    TToolkitScope toolkit;
    dialog.FileName = fileName;
    if (!dialog.Execute())
        return false;
    fileName = dialog.FileName;
    return true;
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TQtShellServices::TQtShellServices(std::string settingsFileName, std::string helpFileName)
    : settingsFileName_(std::move(settingsFileName)), helpFileName_(std::move(helpFileName))
{
}

TQtShellServices::~TQtShellServices() = default;

// Drops the old dialogs first, so dialogs never outlive a change of owner; with a null owner both
// stay empty and the Execute calls below must not be used.
void TQtShellServices::SetOwner(QWidget* owner)
{
    TToolkitScope toolkit;
    owner_ = owner;
    openDialog_.reset();
    saveDialog_.reset();
    if (!owner)
        return;
    openDialog_ = std::make_unique<TOpenDialogEx>(owner);
    saveDialog_ = std::make_unique<TSaveDialogEx>(owner);
}

// Needs a prior SetOwner with a non-null owner, since openDialog_ is dereferenced without a check.
bool TQtShellServices::ExecuteOpenDialog(std::string& fileName)
{
    return Execute(*openDialog_, fileName);
}

bool TQtShellServices::ExecuteSaveDialog(std::string& fileName)
{
    return Execute(*saveDialog_, fileName);
}

void TQtShellServices::ShowError(std::string_view text)
{
    TToolkitScope toolkit;
    QMessageBox::critical(owner_, Caption(), FromUtf8(text));
}

void TQtShellServices::ShowInformation(std::string_view text)
{
    TToolkitScope toolkit;
    QMessageBox::information(owner_, Caption(), FromUtf8(text));
}

// Cancel is the default button, so pressing Enter or Escape without choosing gives false; only an
// explicit OK returns true.
bool TQtShellServices::ConfirmWarning(std::string_view text)
{
    TToolkitScope toolkit;
    return QMessageBox::warning(owner_, Caption(), FromUtf8(text), QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
}

TSaveChangesAnswer TQtShellServices::AskSaveChanges(std::string_view text)
{
    TToolkitScope toolkit;
    QMessageBox box(QMessageBox::Warning, Caption(), FromUtf8(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner_);
    // The toolkit's own words for these buttons differ by desktop ("Discard", "Close without
    // Saving"); the question names the three choices plainly.
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存(&S)"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("保存しない(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Any way of closing other than the Save or Discard button, including Escape, falls through to
    // Cancel below.
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save))
        return TSaveChangesAnswer::Save;
    if (box.clickedButton() == box.button(QMessageBox::Discard))
        return TSaveChangesAnswer::Discard;
    return TSaveChangesAnswer::Cancel;
}

std::optional<std::string> TQtShellServices::AskPassword(TPasswordRequest request, std::string_view fileName)
{
    TToolkitScope toolkit;
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(Caption());
    dialog.setLabelText(FromUtf8(PasswordPrompt(request, fileName)));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    // A rejected dialog gives nullopt; an accepted empty entry gives an empty string, so the
    // caller can tell "no password" from "cancelled".
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

// Unlike ShowError, the caption here is the application name set on QCoreApplication, not
// ApplicationTitle.
void TQtShellServices::ReportError(std::string_view text)
{
    TToolkitScope toolkit;
    QMessageBox::critical(owner_, QCoreApplication::applicationName(), FromUtf8(text));
}

void TQtShellServices::SetBusyCursor(bool busy)
{
    TToolkitScope toolkit;
    // Qt keeps override cursors on a stack, so each SetBusyCursor(true) needs a matching false or
    // the wait cursor stays.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TQtShellServices::ShowControls(const TMainFormState&)
{
    // The widgets' own allocations (text layouts, font caches) belong to the toolkit.
    TToolkitScope toolkit;
    if (OnShowControls)
        OnShowControls();
}

// Forwards to the namespace-level function of the same name; the qualification avoids calling this
// method recursively.
std::string TQtShellServices::ResolveShortcut(const std::string& path)
{
    return pdfparavel::ResolveShortcut(path);
}

int TQtShellServices::ReadSettingInteger(std::string_view section, std::string_view key, int defaultValue)
{
    return ReadProfileInteger(settingsFileName_, section, key, defaultValue);
}

void TQtShellServices::WriteSettingInteger(std::string_view section, std::string_view key, int value)
{
    // A failed write goes unnoticed: the position is a convenience.
    WriteProfileString(settingsFileName_, section, key, std::to_string(value));
}

std::vector<TScreenRect> TQtShellServices::ScreenAreas()
{
    TToolkitScope toolkit;
    std::vector<TScreenRect> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen is moved to the front, so callers can treat the first area as the main
    // one: screens [A, P, B] with P primary become [P, A, B].
    if (primary) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        areas.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    return areas;
}

void TQtShellServices::OpenWithApplication(const std::string& path)
{
    TToolkitScope toolkit;
    QDesktopServices::openUrl(QUrl::fromLocalFile(FromNative(path)));
}

std::string ProgramSettingsFileName()
{
    // The config folder is created now, so the settings file inside it can be written later.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    return SettingsFileName(ToNative(QCoreApplication::applicationFilePath()), ToNative(config));
}

std::string ProgramHelpFileName()
{
    // Beside the program; an installed program keeps it with its documentation.
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("readme.txt"));
    const QString installed = folder.filePath(QStringLiteral("../share/doc/pdfparavel/readme.txt"));
    // The installed path is used only when no readme sits beside the program and the installed one
    // exists; in every other case the path beside the program is returned, even if that file is
    // missing.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return ToNative(QDir::cleanPath(installed));
    return ToNative(beside);
}

}  // namespace pdfparavel
