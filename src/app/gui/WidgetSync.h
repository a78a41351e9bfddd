#pragma once

// Copying values between the logic's control states and the widgets. Setting a
// widget only when its value differs keeps the cursor where the user left it.

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text)
{
    return text.toStdString();
}

inline void SetText(QLineEdit& edit, const std::string& text)
{
    const QString value = ToQString(text);
    if (edit.text() == value)
        return;
    edit.setText(value);
    // The start of the text in view, as a box shows a value put into it.
    edit.setCursorPosition(0);
}

inline void SetItems(QComboBox& combo, const std::vector<std::string>& items)
{
    if (combo.count() == static_cast<int>(items.size()))
        return;
    combo.clear();
    for (const std::string& item : items)
        combo.addItem(ToQString(item));
}

inline void SetItems(QListWidget& list, const std::vector<std::string>& items)
{
    QStringList wanted;
    for (const std::string& item : items)
        wanted.append(ToQString(item));
    QStringList present;
    for (int row = 0; row < list.count(); ++row)
        present.append(list.item(row)->text());
    if (present == wanted)
        return;
    list.clear();
    list.addItems(wanted);
}

// Shows or hides a dialog as the logic says; a dialog comes up centred on owner (on the
// screen without one) with the focus on firstControl.
void ShowDialogAs(QWidget& dialog, bool visible, QWidget& firstControl, const QWidget* owner = nullptr);

// The keys of a dialog shown without a modal loop of its own: Enter presses the
// push button that has the focus, else ok; Escape presses cancel. True when the
// key was one of them.
bool PressButtonForKey(const QKeyEvent& event, QWidget& dialog, QAbstractButton& ok, QAbstractButton& cancel);

inline void SetIndex(QComboBox& combo, int index)
{
    if (combo.currentIndex() != index)
        combo.setCurrentIndex(index < combo.count() ? index : -1);
}

}  // namespace pdfparavel
