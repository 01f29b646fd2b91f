/*
 * Fills eRede once, while the dialog is being built, and then leads the operator through the
 * fields with Enter. Each entry of eRede carries an index into issuers_, which owns the acquirers,
 * and SelectedIssuer follows that index back. The pointer it returns is therefore good only as
 * long as the dialog exists.
 */
#include "app/screens/TFormPOS.h"

#include "app/backend/DB.h"
#include "app/backend/DFeClasses.h"
#include "app/backend/Routes.h"
#include "app/screens/FormSupport.h"
#include "app/screens/SharedBackend.h"
#include "platform/ui/AutoSelect.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormPOS::TFormPOS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormPOS"));
    setWindowTitle(QStringLiteral("Informações do POS"));
    setFixedClientSize(this, 299, 277);

    eAutorizacao = new QLineEdit(this);
    eAutorizacao->setObjectName(QStringLiteral("eAutorizacao"));
    eParcelas = new QLineEdit(this);
    eParcelas->setObjectName(QStringLiteral("eParcelas"));
    eRede = new QComboBox(this);
    eRede->setObjectName(QStringLiteral("eRede"));
    btCancelar = NewResultButton(this, "btCancelar", QStringLiteral("Cancelar"), QDialog::Rejected);
    btOK = NewResultButton(this, "btOK", QStringLiteral("OK"), QDialog::Accepted);

    auto* fields = new QFormLayout;
    fields->setRowWrapPolicy(QFormLayout::WrapAllRows);
    fields->addRow(QStringLiteral("Autorização"), eAutorizacao);
    fields->addRow(QStringLiteral("Qtd Parcelas"), eParcelas);
    fields->addRow(QStringLiteral("Rede"), eRede);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addStretch();
    all->addLayout(ButtonRow({btCancelar, btOK}));

    // Enter goes from eAutorizacao to eParcelas to eRede and only there presses btOK, so an Enter
    // in an earlier field does not close the dialog.
    installKeyPreview(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
        QWidget* focus = focusWidget();
        if (focus == eAutorizacao) {
            eParcelas->setFocus();
            return true;
        }
        if (focus == eParcelas) {
            eRede->setFocus();
            return true;
        }
        if (focus == eRede) {
            btOK->click();
            return true;
        }
        return false;
    });

    LoadIssuers();
    ui::autoSelectEdits(this);
    centerOnScreen(this);
}

TFormPOS::~TFormPOS() = default;

void TFormPOS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    eAutorizacao->setFocus();
}

// A failed read leaves eRede empty and loaded_ false; a reply without rows also leaves it empty,
// but with loaded_ true.
void TFormPOS::LoadIssuers() {
    TResultSet& rs = SharedResultSet();
    loaded_ = LoadList(FormatRoute(Routes::CreditCardIssuer, {Tenant()}));
    if (!loaded_) return;
    rs.First();
    while (!rs.Eof()) {
        auto issuer = std::make_unique<TCreditCardIssuer>();
        issuer->ID = rs.FieldByName(QStringLiteral("id")).AsInteger();
        issuer->Code = rs.FieldByName(QStringLiteral("code")).AsString();
        issuer->Name = rs.FieldByName(QStringLiteral("name")).AsString();
        issuer->SocialCode = rs.FieldByName(QStringLiteral("corporateCode")).AsString();
        // The size before the push_back is the index the acquirer is about to get: 0 for the
        // first, 1 for the second. Adding the entry after the push would shift each one by one.
        eRede->addItem(issuer->Name, QVariant::fromValue(int(issuers_.size())));
        issuers_.push_back(std::move(issuer));
        rs.Next();
    }
    // A drop-down list starts without a selection.
    eRede->setCurrentIndex(-1);
}

TCreditCardIssuer* TFormPOS::SelectedIssuer() const {
    const int index = eRede->currentIndex();
    // Needed because itemData(-1) is an invalid QVariant whose toInt() is 0, which would pass off
    // the first acquirer as chosen.
    if (index < 0) return nullptr;
    return issuers_[size_t(eRede->itemData(index).toInt())].get();
}
