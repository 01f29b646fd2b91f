#pragma once
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

// Every line edit of the window, pages not shown included, selects its whole text when it
// takes the focus, as the class library's edits do: what is typed next replaces it. Date
// pickers are no edits.
inline void expectEveryEditSelectsItsText(QWidget& window) {
    const auto edits = window.findChildren<QLineEdit*>();
    ASSERT_FALSE(edits.isEmpty());
    for (QLineEdit* edit : edits) {
        if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) continue;
        SCOPED_TRACE(edit->objectName().toStdString());
        const QString kept = edit->text();
        edit->setText(QStringLiteral("12345"));
        edit->deselect();
        QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(edit, &focusIn);
        EXPECT_EQ(edit->selectedText(), "12345");
        edit->setText(kept);
    }
}
