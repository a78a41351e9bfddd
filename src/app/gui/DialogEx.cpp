#include "app/gui/DialogEx.h"

#include <QFile>
#include <QFileDialog>

namespace pdfparavel {

TOpenDialogEx::TOpenDialogEx(QWidget* owner) : dialog_(std::make_unique<QFileDialog>(owner))
{
    dialog_->setNameFilter(QString::fromUtf8(PdfFilter));
    dialog_->setFileMode(QFileDialog::ExistingFile);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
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
