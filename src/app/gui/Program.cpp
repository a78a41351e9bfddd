#include "app/gui/Program.h"

#include "app/About.h"
#include "app/MemCheck.h"
#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/frm_Main.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <cstring>
#include <exception>
#include <iostream>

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

// --version and --help are answered before the toolkit starts, so they work without a display.
// Options end at "--"; a file named "--help" is opened when it follows it.
bool AnswersInformationOption(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            auto libraries = LibraryVersions();
            libraries.emplace_back("Qt", qVersion());
            std::cout << VersionText("pdfparavel", libraries);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << WindowUsage;
            return true;
        }
    }
    return false;
}

// The file to open: the first argument after the toolkit took its own. A file manager may
// pass several (the window edits one file at a time); "--" before them is skipped.
QString FileArgument(const QStringList& arguments)
{
    qsizetype first = 1;
    if (first < arguments.size() && arguments.at(first) == QStringLiteral("--"))
        ++first;
    return first < arguments.size() ? arguments.at(first) : QString();
}

}  // namespace

int RunProgram(int argc, char** argv)
{
    if (AnswersInformationOption(argc, argv))
        return 0;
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
        const QString file = FileArgument(QApplication::arguments());
        if (!file.isEmpty()) {
            const std::string path = QFile::encodeName(file).toStdString();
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
