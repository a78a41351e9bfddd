#include "app/gui/Program.h"

#include "app/MemCheck.h"
#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/frm_Main.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace pdfparavel {

namespace {

// The top-level error report for anything that escapes an event handler.
class TParavelApplication : public QApplication {
public:
    using QApplication::QApplication;
    TQtShellServices* Reporter = nullptr;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            if (Reporter)
                Reporter->ReportError(error.what());
            return false;
        }
    }
};

void ShowLeakBox(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(LeakCaption.data(), LeakCaption.size()),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

}  // namespace

int RunProgram(int argc, char** argv)
{
    StartMemCheck();
    TParavelApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle.data(), ApplicationTitle.size()));
    QApplication::setWindowIcon(ApplicationIcon());
    InstallToolkitTranslations(application);
    int result = 0;
    {
        TParavelWindows windows(std::make_unique<TQtShellServices>(ProgramSettingsFileName(), ProgramHelpFileName()));
        application.Reporter = &windows.Shell();
        windows.Show();
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) {
            const std::string path = QFile::encodeName(arguments.at(1)).toStdString();
            QTimer::singleShot(0, &windows.Main(), [&windows, path] { windows.OpenFile(path); });
        }
        result = QApplication::exec();
        application.Reporter = nullptr;
    }
    if (const auto leak = StopMemCheck())
        ShowLeakBox(*leak);
    return result;
}

}  // namespace pdfparavel
