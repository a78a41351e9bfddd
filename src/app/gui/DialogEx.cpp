#include "app/gui/DialogEx.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>

namespace pdfparavel {

TOpenDialogEx::TOpenDialogEx(QWidget* owner) : dialog_(std::make_unique<QFileDialog>(owner))
{
    dialog_->setNameFilter(QString::fromUtf8(PdfFilter));
    dialog_->setFileMode(QFileDialog::ExistingFile);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    // The name completion's list is a window of its own: unless it closes with the
    // dialog, it stays over the main window and takes the next click.
    QObject::connect(dialog_.get(), &QDialog::finished, dialog_.get(), [dialog = dialog_.get()] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QWidget* popup = completer->popup())
                popup->hide();
        }
    });
}

TOpenDialogEx::~TOpenDialogEx() = default;

bool TOpenDialogEx::Execute()
{
    if (!FileName.empty())
        dialog_->selectFile(QFile::decodeName(QByteArray::fromStdString(FileName)));
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return false;
    FileName = QFile::encodeName(dialog_->selectedFiles().constFirst()).toStdString();
    return true;
}

TSaveDialogEx::TSaveDialogEx(QWidget* owner) : TOpenDialogEx(owner)
{
    dialog_->setFileMode(QFileDialog::AnyFile);
    dialog_->setAcceptMode(QFileDialog::AcceptSave);
    dialog_->setDefaultSuffix(QStringLiteral("pdf"));
    dialog_->setOption(QFileDialog::DontConfirmOverwrite, false);
}

}  // namespace pdfparavel
