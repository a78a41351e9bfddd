// paravel_screenshots SAMPLE.pdf FOLDER: renders the main window (both pages) and
// the two dialogs with the sample open, as PNG files in FOLDER.

#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/frm_Main.h"
#include "app/gui/frm_Time.h"
#include "app/gui/frm_Tmplete.h"
#include "ui_frm_Main.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

namespace {

using namespace pdfparavel;

void Settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Save(QWidget& window, const QDir& folder, const QString& name)
{
    Settle();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path)) {
        std::cerr << "cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PDF Paravel"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::cerr << "usage: paravel_screenshots SAMPLE.pdf FOLDER\n";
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
    windows.Run([&windows] { windows.MainLogic().SpeedButton1Click(); });
    saved = Save(windows.Time(), folder, QStringLiteral("time.png")) && saved;
    saved = Save(windows.Main(), folder, QStringLiteral("main-disabled.png")) && saved;
    windows.Run([&windows] { windows.TimeLogic().Button2Click(); });
    windows.Run([&windows] { windows.MainLogic().SpeedButton6Click(); });
    saved = Save(windows.Templates(), folder, QStringLiteral("template.png")) && saved;
    windows.Run([&windows] { windows.TemplateLogic().Button2Click(); });
    return saved ? 0 : 1;
}
