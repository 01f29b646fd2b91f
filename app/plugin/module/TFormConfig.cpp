/*
 * Builds the configuration dialog in code and centres it whenever it is shown. It neither loads
 * nor stores settings: ShowConfigDialog fills the public controls beforehand and reads them after
 * acceptance.
 */
#include "app/plugin/module/TFormConfig.h"

#include "platform/ui/AutoSelect.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormConfig::TFormConfig(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormConfig"));
    setWindowTitle(QStringLiteral("Configurações"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The generic parameter lets one helper name any widget and return it with its own type, ready
    // for assignment.
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    eHost = named(new QLineEdit, "eHost");
    eHostDFe = named(new QLineEdit, "eHostDFe");
    ePort = named(new QLineEdit, "ePort");
    ePrinter = named(new QLineEdit, "ePrinter");
    eClientePadrao = named(new QLineEdit, "eClientePadrao");
    eTEF = named(new QComboBox, "eTEF");
    // ShowConfigDialog matches the stored setting against these texts exactly, and the chosen one
    // is written to the file, so the second must stay equal to TefNaoIntegrado.
    eTEF->addItems({QStringLiteral("INTEGRADO"), QStringLiteral("NÃO INTEGRADO")});
    eTEF->setEditable(false);
    btOK = named(new QPushButton(QStringLiteral("OK")), "btOK");
    btCancelar = named(new QPushButton(QStringLiteral("Cancelar")), "btCancelar");
    btOK->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host"), eHost);
    form->addRow(QStringLiteral("Host DFe"), eHostDFe);
    form->addRow(QStringLiteral("Porta"), ePort);
    form->addRow(QStringLiteral("Impressora NFC-e Padrão"), ePrinter);
    form->addRow(QStringLiteral("Cliente Padrão"), eClientePadrao);
    form->addRow(QStringLiteral("TEF"), eTEF);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancelar);
    // The widgets were created without a parent; joining the dialog's layout makes them its
    // children, which it deletes.
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    // Ties the dialog to its size hint, so the operator cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    ui::autoSelectEdits(this);
}

void TFormConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame rectangle includes the title bar, so the whole window is centred. On an
        // available area of 1920 by 1040 at the origin, a 400 by 300 frame moves to (760, 370).
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}
