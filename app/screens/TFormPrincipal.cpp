#include "app/screens/TFormPrincipal.h"

#include "app/plugin/module/Config.h"
#include "app/backend/Routes.h"
#include "app/plugin/module/HandShake.h"
#include "app/plugin/module/ModuleState.h"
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

void TFormPrincipal::PopulateIssuer() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    rs.LoadData(m.db->Get(FormatRoute(Routes::ViewIssuer, {m.tenant})));
    if (!rs.GetValidDataModel(QStringLiteral("viewissuer"))) {
        ui::showMessage(QStringLiteral("Ocorreu um erro ao consultar os dados do emitente. Feche o módulo e abra "
                                       "novamente.\rCaso o erro persista, entrar em contato com o suporte técnico."));
        return;
    }
    eEmitente->clear();
    issuers_.clear();
    rs.First();
    while (!rs.Eof()) {
        auto issuer = std::make_unique<TDFeIssuer>();
        issuer->ID = rs.FieldByName(QStringLiteral("id")).AsInteger();
        issuer->CorporateCode = rs.FieldByName(QStringLiteral("corporateCode")).AsString();
        issuer->IE = rs.FieldByName(QStringLiteral("ie")).AsString();
        issuer->Name = rs.FieldByName(QStringLiteral("name")).AsString();
        issuer->Trade = rs.FieldByName(QStringLiteral("trade")).AsString();
        issuer->Phone = rs.FieldByName(QStringLiteral("phone")).AsString();
        issuer->ZipCode = rs.FieldByName(QStringLiteral("zipCode")).AsInteger();
        issuer->Street = rs.FieldByName(QStringLiteral("street")).AsString();
        issuer->Number = rs.FieldByName(QStringLiteral("number")).AsString();
        issuer->Complement = rs.FieldByName(QStringLiteral("complement")).AsString();
        issuer->Neighborhood = rs.FieldByName(QStringLiteral("neighborhood")).AsString();
        issuer->CodeCity = rs.FieldByName(QStringLiteral("codeCity")).AsInteger();
        issuer->City = rs.FieldByName(QStringLiteral("city")).AsString();
        issuer->State = rs.FieldByName(QStringLiteral("state")).AsString();
        issuer->CRT = rs.FieldByName(QStringLiteral("crt")).AsInteger();
        eEmitente->addItem(issuer->Name, QVariant::fromValue(static_cast<void*>(issuer.get())));
        issuers_.push_back(std::move(issuer));
        rs.Next();
    }
    eEmitente->setCurrentIndex(eEmitente->count() > 0 ? 0 : -1);
}

void TFormPrincipal::GetSalers() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    rs.LoadData(m.db->Get(FormatRoute(Routes::Salers, {m.tenant})));
    if (!rs.GetValidDataModel(QStringLiteral("salers"))) return;
    eVendedor->clear();
    salers_.clear();
    eVendedor->addItem(QStringLiteral("TODOS"));
    rs.First();
    while (!rs.Eof()) {
        auto saler = std::make_unique<TSaler>();
        saler->ID = rs.FieldByName(QStringLiteral("id")).AsInteger();
        saler->Name = rs.FieldByName(QStringLiteral("name")).AsString();
        saler->SocialCode = rs.FieldByName(QStringLiteral("socialCode")).AsString();
        eVendedor->addItem(saler->Name, QVariant::fromValue(static_cast<void*>(saler.get())));
        salers_.push_back(std::move(saler));
        rs.Next();
    }
    eVendedor->setCurrentIndex(0);
}

void TFormPrincipal::GetNFCe() {
    ModuleState& m = moduleState();
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The list's table and its totals come with the rest of the window; this is its read.
    m.resultSet->LoadData(m.db->Get(
        FormatRoute(Routes::ViewNFCe, {m.tenant, eDe->date().toString(format), eAte->date().toString(format)})));
}


void TFormPrincipal::Configuraes1Click() { ui::guarded([] { ShowConfigDialog(); }); }

void TFormPrincipal::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) FormClose();
}

void TFormPrincipal::FormClose() {
    CallResetLibOpen();
    deleteLater();
}
