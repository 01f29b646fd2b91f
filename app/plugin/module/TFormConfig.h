#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The configuration dialog: the settings of "C:\Qarvo\Bin\Qarvo.ini" that the operator may
// change (the store is not among them).
class TFormConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfig(QWidget* parent = nullptr);

    QLineEdit* eHost;
    QLineEdit* eHostDFe;
    QLineEdit* ePort;
    QLineEdit* ePrinter;
    QLineEdit* eClientePadrao;
    QComboBox* eTEF;
    QPushButton* btOK;
    QPushButton* btCancelar;

protected:
    void showEvent(QShowEvent* event) override;
};
