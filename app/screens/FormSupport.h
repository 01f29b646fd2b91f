#pragma once
#include <QString>
#include <QValidator>
#include <functional>

#include "platform/DateTime.h"
#include "platform/Exception.h"

class QDialog;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QWidget;

// Helpers that the screens share: number pictures and conversions as the screens write and read
// them, and the form behaviours of the window library (key preview, upper-case edits, centring).

// Formats a number with a picture such as "###,###,##0.00" or "R$ ###,##0.00": "0" a digit
// always shown, "#" a digit shown when significant, "," anywhere in the integer part groups
// thousands, "." the decimal point; other characters are copied. Separators come from the
// regional settings; the value is rounded half away from zero after being read to 15 digits.
QString FormatFloat(const QString& picture, double value);

// Reads a number written with the regional decimal separator (blanks around it allowed, an
// optional sign and exponent); anything else raises EConvertError.
double StrToFloat(const QString& text);

// The first "." becomes ",", the text is read as a number with the regional decimal separator
// and truncated toward zero; a text that is no number raises EConvertError.
int DotComma(const QString& text);

// A date as the regional short date ("dd/mm/yyyy").
QString DateToStr(TDateTime value);

// The form sees every key before the focused control: the handler returns true to consume it.
// Applies to the form's child widgets as they are when it is called.
void installKeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler);

// Centres a window on the screen it would appear on.
void centerOnScreen(QWidget* form);

// Gives a dialog a fixed client area of the given size.
void setFixedClientSize(QDialog* dialog, int width, int height);

// A dialog button that closes the dialog with the given result (QDialog::Accepted or Rejected).
// Enter never presses it unless a handler says so.
QPushButton* NewResultButton(QDialog* dialog, const char* name, const QString& caption, int result);
// The buttons in a row, pushed to the right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// Turns typed letters into capitals, as an edit with upper-case character casing does.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
