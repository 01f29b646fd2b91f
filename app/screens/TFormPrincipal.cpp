#include "app/screens/TFormPrincipal.h"

#include "app/plugin/module/Config.h"
#include "app/plugin/module/HandShake.h"
#include "platform/ui/Prompter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFormPrincipal::TFormPrincipal(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormPrincipal"));

    eEmitente = new QComboBox;
    eEmitente->setObjectName(QStringLiteral("eEmitente"));
    eVendedor = new QComboBox;
    eVendedor->setObjectName(QStringLiteral("eVendedor"));
    eDe = new QDateEdit;
    eDe->setObjectName(QStringLiteral("eDe"));
    eAte = new QDateEdit;
    eAte->setObjectName(QStringLiteral("eAte"));

    auto* header = new QFormLayout;
    header->addRow(QStringLiteral("Emitente:"), eEmitente);
    auto* filter = new QHBoxLayout;
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("De:"), eDe);
    dates->addRow(QStringLiteral("Até:"), eAte);
    filter->addLayout(dates);
    auto* saler = new QFormLayout;
    saler->addRow(QStringLiteral("Vendedor:"), eVendedor);
    filter->addLayout(saler);
    auto* all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(filter);
    all->addStretch();

    if (parent) {
        // Borderless and maximised inside the host's window.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool TFormPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TFormPrincipal::GetConfig() { ::GetConfig(); }

void TFormPrincipal::PopulateIssuer() {}

void TFormPrincipal::GetSalers() {}

void TFormPrincipal::GetNFCe() {}

void TFormPrincipal::Configuraes1Click() { ui::guarded([] { ShowConfigDialog(); }); }

void TFormPrincipal::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) FormClose();
}

void TFormPrincipal::FormClose() {
    CallResetLibOpen();
    deleteLater();
}
