// paravel_screenshots SAMPLE.pdf FOLDER: renders the main window (both pages) and
// the two dialogs with the sample open, the toolkit's file dialogs and overwrite
// question, the window after a failed open with its message, the question about unsaved
// edits, and the status line after a save and after opening a repaired file, as PNG files
// in FOLDER; also the main window grown, and with every metadata value to be removed, and
// the three windows at a larger font.

#include "app/gui/Appearance.h"
#include "app/gui/DialogEx.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/frm_Main.h"
#include "app/gui/frm_Time.h"
#include "app/gui/frm_Tmplete.h"
#include "ui_frm_Main.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <iostream>

namespace {

using namespace pdfparavel;

void Settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Write(const QPixmap& picture, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!picture.save(path)) {
        std::clog << "cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

bool Save(QWidget& window, const QDir& folder, const QString& name)
{
    Settle();
    return Write(window.grab(), folder, name);
}

// The screen around the given windows, title bars included, as the user sees them.
bool SaveScreen(std::initializer_list<QWidget*> windows, const QDir& folder, const QString& name)
{
    Settle();
    QRect area;
    for (QWidget* window : windows)
        area |= window->frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    return Write(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()), folder, name);
}

// Runs something that shows a modal box, saves the box (and what else is asked),
// then closes the box with its reject button.
bool SaveModalBox(const std::function<void()>& showBox, const std::function<bool(QWidget&)>& save)
{
    bool saved = false;
    QTimer::singleShot(0, [&] {
        Settle();
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            std::clog << "no box came up\n";
            return;
        }
        saved = save(*box);
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
    });
    showBox();
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PDF Paravel"));
    if (!InstallToolkitTranslations(application))
        std::clog << "Qt's Japanese translations are missing: its dialogs stay English\n";
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::clog << "usage: paravel_screenshots SAMPLE.pdf FOLDER\n";
        return 2;
    }
    const QDir folder(arguments.at(2));
    QDir().mkpath(folder.path());
    // Settings in a folder of their own: a screenshot run leaves no position behind.
    QTemporaryDir settings;
    TParavelWindows windows(std::make_unique<TQtShellServices>(
        QFile::encodeName(settings.filePath(QStringLiteral("pdfparavel.ini"))).toStdString(), "readme.txt"));
    windows.Show();
    windows.OpenFile(QFile::encodeName(arguments.at(1)).toStdString());
    bool saved = Save(windows.Main(), folder, QStringLiteral("main-info.png"));
    windows.Main().Form().PageControl1->setCurrentIndex(1);
    saved = Save(windows.Main(), folder, QStringLiteral("main-view.png")) && saved;
    // The pages beside them, a custom entry chosen.
    windows.Run([&windows] {
        windows.MainLogic().State().CustomInfo.emplace_back("Company", "見本株式会社");
        windows.MainLogic().State().CustomInfo.emplace_back("DOI", "10.1000/182");
    });
    windows.Run([&windows] { windows.CustomLogic().ListClick(0); });
    for (const auto& [page, name] : {std::pair{2, "main-custom.png"}, {3, "main-advanced.png"}}) {
        windows.Main().Form().PageControl1->setCurrentIndex(page);
        saved = Save(windows.Main(), folder, QString::fromLatin1(name)) && saved;
    }
    windows.Run([&windows] { windows.MainLogic().State().CustomInfo.clear(); });
    // Grown: the text boxes take the room, the caption shows whole.
    windows.Main().resize(820, 460);
    windows.Main().Form().PageControl1->setCurrentIndex(0);
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-info-grown.png")) && saved;
    windows.Main().Form().PageControl1->setCurrentIndex(1);
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-view-grown.png")) && saved;
    windows.Main().resize(windows.Main().minimumSize());
    windows.Main().Form().PageControl1->setCurrentIndex(0);
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-caption.png")) && saved;
    // Removing every metadata value: the boxes empty and off, the status line says what the save does.
    windows.Main().Form().CheckBoxRemoveMetadata->click();
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-remove-metadata.png")) && saved;
    windows.Main().Form().CheckBoxRemoveMetadata->click();
    windows.Main().Form().PageControl1->setCurrentIndex(1);
    windows.Run([&windows] { windows.MainLogic().SpeedButton1Click(); });
    saved = SaveScreen({&windows.Time()}, folder, QStringLiteral("time.png")) && saved;
    saved = Save(windows.Main(), folder, QStringLiteral("main-disabled.png")) && saved;
    windows.Run([&windows] { windows.TimeLogic().Button2Click(); });
    windows.Run([&windows] { windows.MainLogic().SpeedButton6Click(); });
    saved = SaveScreen({&windows.Templates()}, folder, QStringLiteral("template.png")) && saved;
    windows.Run([&windows] { windows.TemplateLogic().Button2Click(); });

    // The toolkit's dialogs, in Japanese, in the sample's folder.
    const QString sample = QFileInfo(arguments.at(1)).absoluteFilePath();
    TOpenDialogEx open(&windows.Main());
    open.Dialog().selectFile(sample);
    open.Dialog().open();
    saved = Save(open.Dialog(), folder, QStringLiteral("open-dialog.png")) && saved;
    open.Dialog().reject();
    TSaveDialogEx save(&windows.Main());
    save.Dialog().selectFile(sample);
    save.Dialog().open();
    saved = Save(save.Dialog(), folder, QStringLiteral("save-dialog.png")) && saved;
    saved =
        SaveModalBox([&save] { save.Dialog().findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click(); },
                     [&folder](QWidget& box) { return Save(box, folder, QStringLiteral("overwrite-question.png")); }) &&
        saved;
    save.Dialog().reject();

    // A failed open: the new caption and the emptied boxes stand behind the message.
    const QString broken = settings.filePath(QStringLiteral("broken.pdf"));
    QFile brokenFile(broken);
    if (!brokenFile.open(QIODevice::WriteOnly) || brokenFile.write("%PDF-1.4\nnot a document\n") < 0)
        return 1;
    brokenFile.close();
    windows.Main().Form().PageControl1->setCurrentIndex(0);
    saved =
        SaveModalBox([&] { windows.OpenFile(QFile::encodeName(broken).toStdString()); },
                     [&](QWidget& box) {
                         return SaveScreen({&windows.Main(), &box}, folder, QStringLiteral("failed-open-message.png"));
                     }) &&
        saved;
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-failed-open.png")) && saved;

    // Unsaved edits: the caption's marker and the question when the window closes (answered
    // キャンセル, so the window stays).
    windows.Main().Form().Edit3->setText(QStringLiteral("変更したタイトル"));
    saved = SaveModalBox([&] { windows.Main().close(); },
                         [&](QWidget& box) {
                             return SaveScreen({&windows.Main(), &box}, folder,
                                               QStringLiteral("save-changes-question.png"));
                         }) &&
            saved;

    // A save: the status line says where, the caption names the saved file.
    const QString target = settings.filePath(QStringLiteral("保存した文書.pdf"));
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->selectFile(target);
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(target).fileName());
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        }
    });
    answer.start(300);
    windows.Run([&windows] { windows.MainLogic().Button3Click(); });
    Settle();
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-saved.png")) && saved;

    // A file the reader had to repair says so on the status line when it opens.
    QFile source(arguments.at(1));
    QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    const qsizetype at = bytes.lastIndexOf("startxref\n");
    if (at < 0)
        return 1;
    const qsizetype end = bytes.indexOf('\n', at + 10);
    const QByteArray offset = QByteArray::number(bytes.mid(at + 10, end - at - 10).toLongLong() + 1);
    bytes.replace(at + 10, end - at - 10, offset);
    const QString repaired = settings.filePath(QStringLiteral("repaired.pdf"));
    QFile repairedFile(repaired);
    if (!repairedFile.open(QIODevice::WriteOnly) || repairedFile.write(bytes) < 0)
        return 1;
    repairedFile.close();
    windows.OpenFile(QFile::encodeName(repaired).toStdString());
    saved = SaveScreen({&windows.Main()}, folder, QStringLiteral("main-repaired.png")) && saved;
    windows.Main().hide();

    // A larger font: the windows grow with it at their least size, captions whole.
    QFont large = FormFont();
    large.setPixelSize(20);
    TParavelWindows largeWindows(
        std::make_unique<TQtShellServices>(
            QFile::encodeName(settings.filePath(QStringLiteral("large.ini"))).toStdString(), "readme.txt"),
        nullptr, &large);
    largeWindows.Show();
    largeWindows.OpenFile(QFile::encodeName(arguments.at(1)).toStdString());
    saved = SaveScreen({&largeWindows.Main()}, folder, QStringLiteral("main-info-large-font.png")) && saved;
    largeWindows.Main().Form().PageControl1->setCurrentIndex(1);
    saved = SaveScreen({&largeWindows.Main()}, folder, QStringLiteral("main-view-large-font.png")) && saved;
    largeWindows.Run([&largeWindows] { largeWindows.MainLogic().SpeedButton1Click(); });
    saved = SaveScreen({&largeWindows.Time()}, folder, QStringLiteral("time-large-font.png")) && saved;
    largeWindows.Run([&largeWindows] { largeWindows.TimeLogic().Button2Click(); });
    largeWindows.Run([&largeWindows] { largeWindows.MainLogic().SpeedButton6Click(); });
    saved = SaveScreen({&largeWindows.Templates()}, folder, QStringLiteral("template-large-font.png")) && saved;
    largeWindows.Run([&largeWindows] { largeWindows.TemplateLogic().Button2Click(); });
    return saved ? 0 : 1;
}
