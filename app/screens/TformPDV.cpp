#include "app/screens/TformPDV.h"

#include "app/backend/DFeConfig.h"
#include "app/backend/Downloads.h"
#include "app/backend/NFCe.h"
#include "app/backend/PreSaleNFCe.h"
#include "app/backend/Request.h"
#include "app/backend/Routes.h"
#include "app/plugin/module/Config.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/DFeJobs.h"
#include "app/screens/TEFAdapter.h"
#include "app/screens/FormSupport.h"
#include "app/screens/IssueJournal.h"
#include "app/screens/IssueRules.h"
#include "app/screens/ScreenLinks.h"
#include "app/screens/SharedBackend.h"
#include "app/screens/TFormClientes.h"
#include "app/screens/TFormPOS.h"
#include "app/screens/TFormPrevenda.h"
#include "app/screens/TFormPrincipal.h"
#include "app/screens/TFormVendedores.h"
#include "app/screens/Utils.h"
#include "fiscal/codes/qznConversao.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/RegionalSettings.h"
#include "platform/memtable/MemTable.h"
#include "platform/http/HttpClient.h"
#include "platform/memtable/MemTableModel.h"
#include "platform/ui/AutoSelect.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/FocusReturn.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include <map>

TEFAdapter::~TEFAdapter() = default;

TEFAdapter* CurrentTEFAdapter() { return dynamic_cast<TEFAdapter*>(moduleState().tefAdapter.get()); }

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    emit clicked();
}

namespace {
const QString kItemPicture = QStringLiteral("###,###,##0.00");
const QString kValuePicture = QStringLiteral("###,###,###,##0.00");
const QString kDinheiro = QStringLiteral("DINHEIRO");
const QString kCredito = QStringLiteral("CARTÃO DE CRÉDITO");
const QString kDebito = QStringLiteral("CARTÃO DE DÉBITO");
const QString kIntegrado = QStringLiteral("INTEGRADO");
const QString kCustomerQuestion = QStringLiteral("Deseja identificar o Cliente?");
const QString kCardAboveDue =
    QStringLiteral("O valor digitado está superior ao valor do cupom para pagamento com cartão!");


QString NotIssuedLogText(int number) {
    return QStringLiteral("o operador confirmou que a NFC-e Nº %1 não foi emitida por esta tentativa").arg(number);
}

QString PossiblyIssuedText(int number) {
    return QStringLiteral("A NFC-e Nº ") + QString::number(number) +
           QStringLiteral(" PODE JÁ TER SIDO EMITIDA. VERIFIQUE ANTES DE EMITIR NOVAMENTE.");
}

// The number is not available: 204 names the authorised document that holds it, 205 a denied one.
bool NumberTaken(int stat) { return stat == 204 || stat == 205; }

bool TefIntegratedAnyCase() { return moduleState().tef.toUpper() == kIntegrado; }

QLineEdit* NewEdit(const char* name, int maxLength, bool digitsOnly) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (digitsOnly) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QWidget* Captioned(const QString& caption, QWidget* field) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(caption));
    l->addWidget(field);
    return box;
}

QPushButton* NewButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The keys of the price and value fields: digits, "," and Backspace (Enter is handled apart),
// besides the moves and Ctrl+A of every edit.
bool AmountKey(QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Backspace || IsEnter(k) || e->matches(QKeySequence::SelectAll)) return true;
    if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Delete ||
        k == Qt::Key_Tab || k == Qt::Key_Backtab)
        return true;
    const QString t = e->text();
    return t.size() == 1 && (t[0].isDigit() || t[0] == QLatin1Char(','));
}
}  // namespace

void ShowSaleScreen(const TDFeIssuer& issuer, QWidget* parent) {
    auto* form = new TformPDV(issuer, parent);
    form->eDisplay->setText(QStringLiteral("CAIXA LIVRE"));
    form->eDisplay->setAlignment(Qt::AlignCenter);
    form->eTEF->setText(QStringLiteral("TEF ") + moduleState().tef);
    ui::fillScreen(form);
    ui::execModal(*form);
}

TformPDV::TformPDV(const TDFeIssuer& issuer, QWidget* parent) : QDialog(parent), issuer_(issuer) {
    setObjectName(QStringLiteral("formPDV"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::FramelessWindowHint);
    BuildLayout();
    ui::autoSelectEdits(this);

    saleCustomer_ = std::make_unique<TCustomer>();
    eCupom->clear();
    ui::guarded([this] { LoadCardFlags(); });
    ui::guarded([this] { ReviewJournal(); });
    HidePanels();
    eTEF->setText(QStringLiteral("TEF ") + moduleState().tef);
    if (TefIntegratedAnyCase() && QDir(mapWindowsPath(QStringLiteral("C:\\TEF_DIAL"))).exists()) {
        bool prepared = false;
        ui::guarded([&] {
            PrepareTEF();
            prepared = true;
        });
        mnTEFAdm->setEnabled(prepared);
    }
}

TformPDV::~TformPDV() {
    // The adapter outlives the screen.
    if (TEFAdapter* tef = CurrentTEFAdapter()) {
        tef->OnResponse = nullptr;
        tef->OnMessageOp = nullptr;
        tef->OnMessageCli = nullptr;
    }
}

void TformPDV::BuildLayout() {
    eDisplay = new QLabel(QStringLiteral("CAIXA LIVRE"));
    eDisplay->setObjectName(QStringLiteral("eDisplay"));
    eDisplay->setAlignment(Qt::AlignCenter);
    QFont big = eDisplay->font();
    big.setPointSize(24);
    big.setBold(true);
    eDisplay->setFont(big);
    // A long text wraps inside the screen's width instead of widening the screen.
    eDisplay->setWordWrap(true);
    eDisplay->setMinimumWidth(1);
    // Room for two lines, always: the screen below keeps its place whether the text is empty,
    // one line or wraps to a second.
    eDisplay->setFixedHeight(2 * QFontMetrics(big).lineSpacing() + 2 * eDisplay->margin());

    eCupom = new QPlainTextEdit;
    eCupom->setObjectName(QStringLiteral("eCupom"));
    eCupom->setReadOnly(true);
    eCupom->setFocusPolicy(Qt::NoFocus);

    pRight = new QWidget;
    pRight->setObjectName(QStringLiteral("pRight"));
    eItens = new QLabel;
    eItens->setObjectName(QStringLiteral("eItens"));
    eMsn = new QLabel;
    eMsn->setObjectName(QStringLiteral("eMsn"));
    eMsn->setWordWrap(true);
    eTEF = new QLabel;
    eTEF->setObjectName(QStringLiteral("eTEF"));
    lVendedor = new QLabel;
    lVendedor->setObjectName(QStringLiteral("lVendedor"));
    lCliente = new QLabel;
    lCliente->setObjectName(QStringLiteral("lCliente"));
    for (QLabel* l : {eItens, eMsn, eTEF, lVendedor, lCliente}) {
        l->setWordWrap(true);
        l->setMinimumWidth(1);
    }
    auto* right = new QVBoxLayout(pRight);
    auto* items = new QHBoxLayout;
    items->addWidget(new QLabel(QStringLiteral("Quantidade Itens:")));
    items->addWidget(eItens, 1);
    right->addLayout(items);
    right->addWidget(eMsn);
    right->addWidget(eTEF);
    right->addWidget(lVendedor);
    right->addWidget(lCliente);
    right->addStretch();

    pmMenu = new QMenu(this);
    mnStatus = pmMenu->addAction(QStringLiteral("Status do Serviço"));
    mnTEFAdm = pmMenu->addAction(QStringLiteral("Funções Administrativas TEF"));
    mnTEFAdm->setEnabled(false);
    mnVendedor = pmMenu->addAction(QStringLiteral("Identificar Vendedor"));
    mnCliente = pmMenu->addAction(QStringLiteral("Identificar Cliente"));
    mnSair = pmMenu->addAction(QStringLiteral("Sair"));
    connect(mnStatus, &QAction::triggered, this, [this] { ui::guarded([this] { ServiceStatus(); }); });
    connect(mnTEFAdm, &QAction::triggered, this, [this] { ui::guarded([this] { TEFAdministration(); }); });
    connect(mnVendedor, &QAction::triggered, this, [this] { ui::guarded([this] { IdentifySaler(); }); });
    connect(mnCliente, &QAction::triggered, this, [this] { ui::guarded([this] { IdentifyCustomer(); }); });
    connect(mnSair, &QAction::triggered, this, [this] { AskToLeave(); });
    pRight->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pRight, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmMenu->popup(pRight->mapToGlobal(p)); });

    pVenda = new QWidget;
    pVenda->setObjectName(QStringLiteral("pVenda"));
    // A barcode as long as a GTIN-14, or a product id.
    eCodigo = NewEdit("eCodigo", 14, true);
    ePreco = NewEdit("ePreco", 9, false);
    eQuantidade = NewEdit("eQuantidade", 9, true);
    eTotalCupom = NewEdit("eTotalCupom", 0, false);
    eTotalCupom->setReadOnly(true);
    eTotalItem = NewEdit("eTotalItem", 0, false);
    eTotalItem->setReadOnly(true);
    auto* vendaRows = new QVBoxLayout(pVenda);
    auto* venda = new QHBoxLayout;
    vendaRows->addLayout(venda);
    vendaRows->addStretch();
    venda->addWidget(Captioned(QStringLiteral("Código / Código de Barras"), eCodigo), 2);
    venda->addWidget(Captioned(QStringLiteral("Preço"), ePreco), 1);
    venda->addWidget(Captioned(QStringLiteral("Quantidade"), eQuantidade), 1);
    venda->addWidget(Captioned(QStringLiteral("Total do Cupom"), eTotalCupom), 1);
    venda->addWidget(Captioned(QStringLiteral("Total do Item"), eTotalItem), 1);

    auto* keys = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> action;
    } keyList[] = {
        {"lbF2", "F2 - Prevenda", [this] { ImportPreSale(); }},
        // As their keys, these wait for a sale still to be paid: closing none would issue an
        // empty NFC-e, and an authorised one ends with "Fechar".
        {"lbF3", "F3 - Fechar Venda", [this] { if (SaleToPay()) CloseSale(); }},
        {"lbF4", "F4 - Cancelar Venda", [this] { if (SaleToPay()) CancelSale(); }},
        {"lbF5", "F5 - Identificar Vendedor", [this] { IdentifySaler(); }},
        {"lbF6", "F6 - Identificar Cliente", [this] { IdentifyCustomer(); }},
        {"lbF7", "F7 - Status do Serviço", [this] { ServiceStatus(); }},
        {"lbF12", "F12 - Sair", {}},
    };
    for (const auto& k : keyList) {
        auto* label = new TClickLabel(QString::fromUtf8(k.caption));
        label->setObjectName(QString::fromLatin1(k.name));
        label->setCursor(Qt::PointingHandCursor);
        const std::function<void()> action = k.action;
        if (action)
            connect(label, &TClickLabel::clicked, this, [action] { ui::guarded(action); });
        else
            connect(label, &TClickLabel::clicked, this, [this] { AskToLeave(); });
        keys->addWidget(label);
        keyLabels.push_back(label);
    }

    pPagamento = BuildPaymentPanel();
    pMensagem = BuildMessagePanel();

    // The three panels share one place, as large as the largest of them whether shown or not;
    // the one brought to the front covers the others, background included.
    auto* panels = new QGridLayout;
    for (QWidget* panel : {pVenda, pPagamento, pMensagem}) {
        panel->setAutoFillBackground(true);
        QSizePolicy policy = panel->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        panel->setSizePolicy(policy);
        panels->addWidget(panel, 0, 0);
    }

    auto* middle = new QHBoxLayout;
    middle->addWidget(eCupom, 3);
    middle->addWidget(pRight, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(eDisplay);
    all->addLayout(middle, 1);
    all->addLayout(panels);
    all->addLayout(keys);

    // The form sees every key first, and the fields' leaving.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

QWidget* TformPDV::BuildPaymentPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pPagamento"));
    ePagamento = new QComboBox;
    ePagamento->setObjectName(QStringLiteral("ePagamento"));
    ePagamento->addItems({kDinheiro, kCredito, kDebito});
    ePagamento->setCurrentIndex(-1);
    eBandeira = new QComboBox;
    eBandeira->setObjectName(QStringLiteral("eBandeira"));
    eValor = NewEdit("eValor", 0, false);
    eValor->setAlignment(Qt::AlignCenter);
    eValor->setText(QStringLiteral("0,00"));
    btObs = NewButton("btObs", QStringLiteral("Inserir OBS"));
    btCancelar = NewButton("btCancelar", QStringLiteral("Cancelar"));
    connect(btObs, &QPushButton::clicked, this, [this] { ButtonClick(&TformPDV::btObsClick); });
    connect(btCancelar, &QPushButton::clicked, this, [this] { ButtonClick(&TformPDV::btCancelarClick); });

    tbPagamentos = new MemTable(this);
    tbPagamentos->setObjectName(QStringLiteral("tbPagamentos"));
    tbPagamentos->addField(QStringLiteral("id"), FieldType::Integer);
    tbPagamentos->addField(QStringLiteral("Nome"), FieldType::String, 30);
    tbPagamentos->addField(QStringLiteral("Bandeira"), FieldType::String, 30);
    tbPagamentos->addField(QStringLiteral("Valor"), FieldType::Float);
    tbPagamentos->fieldDef(3).displayFormat = kItemPicture;
    tbPagamentos->addField(QStringLiteral("Autorizacao"), FieldType::String, 20);
    tbPagamentos->addField(QStringLiteral("NomeDFe"), FieldType::String, 16);
    tbPagamentos->addField(QStringLiteral("Parcelas"), FieldType::Integer);
    tbPagamentos->addField(QStringLiteral("Rede"), FieldType::String, 20);
    tbPagamentos->addField(QStringLiteral("NumeroNFCE"), FieldType::Integer);
    tbPagamentos->createDataSet();

    auto* model = new MemTableModel(tbPagamentos, this);
    model->setColumns({QStringLiteral("Nome"), QStringLiteral("Bandeira"), QStringLiteral("Valor")},
                      {QStringLiteral("Forma de Pagto."), QStringLiteral("Bandeira"), QStringLiteral("Valor")});
    model->setFormatter([](const FieldDef& def, const QVariant& v) {
        if (!def.displayFormat.isEmpty() && !v.isNull()) return FormatFloat(def.displayFormat, v.toDouble());
        return v.toString();
    });
    ePagamentos = new QTableView;
    ePagamentos->setObjectName(QStringLiteral("ePagamentos"));
    ePagamentos->setModel(model);
    ePagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ePagamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    ePagamentos->horizontalHeader()->setStretchLastSection(true);
    ePagamentos->setVisible(false);
    // The grid coming and going leaves the panels where they are.
    QSizePolicy gridPolicy = ePagamentos->sizePolicy();
    gridPolicy.setRetainSizeWhenHidden(true);
    ePagamentos->setSizePolicy(gridPolicy);
    // The grid's menu offers "Excluir", which removes nothing: a payment taken stays in the sale.
    auto* gridMenu = new QMenu(ePagamentos);
    gridMenu->addAction(QStringLiteral("Excluir"))->setEnabled(false);
    ePagamentos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ePagamentos, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint& p) { gridMenu->popup(ePagamentos->viewport()->mapToGlobal(p)); });

    auto* fields = new QHBoxLayout;
    fields->addWidget(Captioned(QStringLiteral("Forma de Pagamento"), ePagamento), 2);
    fields->addWidget(Captioned(QStringLiteral("Bandeira"), eBandeira), 2);
    fields->addWidget(Captioned(QStringLiteral("Valor"), eValor), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btObs);
    buttons->addWidget(btCancelar);
    buttons->addStretch();
    auto* l = new QVBoxLayout(panel);
    l->addLayout(fields);
    l->addLayout(buttons);
    l->addWidget(ePagamentos);
    return panel;
}

QWidget* TformPDV::BuildMessagePanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pMensagem"));
    eMemo = new QPlainTextEdit;
    eMemo->setObjectName(QStringLiteral("eMemo"));
    eMemo->setReadOnly(true);
    btMail = NewButton("btMail", QStringLiteral("Enviar e-Mail"));
    btPrint = NewButton("btPrint", QStringLiteral("Imprimir"));
    btClose = NewButton("btClose", QStringLiteral("Fechar"));
    connect(btMail, &QPushButton::clicked, this, [this] { ButtonClick(&TformPDV::btMailClick); });
    connect(btPrint, &QPushButton::clicked, this, [this] { ButtonClick(&TformPDV::btPrintClick); });
    connect(btClose, &QPushButton::clicked, this, [this] { ButtonClick(&TformPDV::btCloseClick); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btMail);
    buttons->addWidget(btPrint);
    buttons->addWidget(btClose);
    auto* l = new QVBoxLayout(panel);
    l->addWidget(eMemo);
    l->addLayout(buttons);
    return panel;
}

// ---- Keys and fields --------------------------------------------------------------------

bool TformPDV::FormKeyDown(int key) {
    switch (key) {
    case Qt::Key_F12: AskToLeave(); return true;
    case Qt::Key_F2: ui::guarded([this] { ImportPreSale(); }); return true;
    case Qt::Key_F3:
        if (SaleToPay()) ui::guarded([this] { CloseSale(); });
        return true;
    case Qt::Key_F4:
        if (SaleToPay()) ui::guarded([this] { CancelSale(); });
        return true;
    case Qt::Key_F5: ui::guarded([this] { IdentifySaler(); }); return true;
    case Qt::Key_F6: ui::guarded([this] { IdentifyCustomer(); }); return true;
    case Qt::Key_F7: ui::guarded([this] { ServiceStatus(); }); return true;
    default: return false;
    }
}

bool TformPDV::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const int key = e->key();
        if (FormKeyDown(key)) return true;
        if (watched == eCodigo && IsEnter(key)) {
            bool ok = false;
            const qint64 code = eCodigo->text().toLongLong(&ok);
            if (ok && code != 0) {
                ui::guarded([this] { eCodigoExit(); });
                if (currentProduct_ && currentProduct_->Id != 0) eQuantidade->setFocus();
            }
            return true;
        }
        if (watched == eQuantidade) {
            if (IsEnter(key)) {
                ui::guarded([this] { eQuantidadeExit(); });
                ePreco->setFocus();
                return true;
            }
            if (key == Qt::Key_Escape) {
                eCodigo->setFocus();
                eCodigo->selectAll();
                return true;
            }
        }
        if (watched == ePreco) {
            if (!AmountKey(e)) return true;
            if (IsEnter(key)) {
                ui::guarded([this] {
                    if (TextToValue(ePreco->text()) != 0) eTotalItem->setFocus();
                });
                return true;
            }
        }
        if (watched == eTotalItem && IsEnter(key)) {
            ui::guarded([this] { eTotalItemEnter(); });
            return true;
        }
        if (watched == ePagamento && IsEnter(key)) {
            ePagamentoEnter();
            return true;
        }
        if (watched == eBandeira && IsEnter(key)) {
            eValor->setFocus();
            return true;
        }
        if (watched == eValor) {
            if (!AmountKey(e)) return true;
            if (IsEnter(key)) {
                ui::guarded([this] { eValorEnter(); });
                return true;
            }
        }
        // The screen is left with F12 only.
        if (key == Qt::Key_Escape) return true;
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking the focus (a box, a menu) is no leaving of the field.
        if (closing_ || clearingFields_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QDialog::eventFilter(watched, event);
        if (watched == eCodigo) ui::guarded([this] { eCodigoExit(); });
        else if (watched == eQuantidade) ui::guarded([this] { eQuantidadeExit(); });
        else if (watched == ePreco) ui::guarded([this] { ePrecoExit(); });
        else if (watched == ePagamento) ePagamentoExit();
        else if (watched == eValor) ui::guarded([this] { eValorExit(); });
    } else if (event->type() == QEvent::FocusIn && watched == ePagamento) {
        // Entering the field, not the window coming back after a box or the preview; and not
        // under the outcome of the issue, which stays on the display until the next sale.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !pMensagem->isVisible())
            eDisplay->setText(QStringLiteral("EM PAGAMENTO"));
    }
    return QDialog::eventFilter(watched, event);
}

void TformPDV::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key()) || event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TformPDV::eCodigoExit() {
    const QString text = eCodigo->text();
    // The code of the current product already, by its id or its barcode, leading zeros aside.
    const qint64 code = text.toLongLong();
    if (currentProduct_ && !text.isEmpty() &&
        (code == currentProduct_->Id || (!currentProduct_->EAN.isEmpty() && code == currentProduct_->EAN.toLongLong())))
        return;
    if (text.isEmpty()) return;
    currentProduct_ = std::make_unique<TDFeProduct>(GetProduct(code, 1, 0));
    if (currentProduct_->Id != 0) {
        eDisplay->setText(currentProduct_->Name);
        ePreco->setText(FormatFloat(kItemPicture, currentProduct_->Price));
        eTotalItem->setText(FormatFloat(kItemPicture, ItemTotal(1, currentProduct_->Price)));
        eQuantidade->setText(QStringLiteral("1"));
        saleOpen_ = true;
    } else {
        eDisplay->setText(QStringLiteral("PRODUTO NÃO LOCALIZADO!"));
        eQuantidade->clear();
        ePreco->clear();
        eTotalItem->clear();
        eTotalCupom->clear();
        eCodigo->setFocus();
        eCodigo->selectAll();
    }
}

void TformPDV::eQuantidadeExit() {
    const QString text = eQuantidade->text();
    if (text.isEmpty() || text == QStringLiteral("0")) return;
    const int quantity = text.toInt();
    eTotalItem->setText(FormatFloat(kItemPicture, ItemTotal(quantity, TextToValue(ePreco->text()))));
    if (currentProduct_) currentProduct_->Ammount = quantity;
}

void TformPDV::ePrecoExit() {
    const double typed = TextToValue(ePreco->text());
    ePreco->setText(FormatFloat(kValuePicture, typed));
    const int quantity = eQuantidade->text().toInt();
    if (quantity == 0 || typed == 0) return;
    eTotalItem->setText(FormatFloat(kItemPicture, ItemTotal(quantity, typed)));
    if (!currentProduct_) return;
    const double catalogue = currentProduct_->Price;
    if (catalogue - catalogue * 0.2 > typed &&
        !ui::confirm(QStringLiteral("Desconto acima de 20%! Deseja incluir assim mesmo?"))) {
        ePreco->setText(FormatFloat(kItemPicture, catalogue));
        eTotalItem->setText(FormatFloat(kItemPicture, ItemTotal(quantity, catalogue)));
        ePreco->setFocus();
        ePreco->selectAll();
    }
}

void TformPDV::eTotalItemEnter() {
    // A code the catalogue did not know leaves an empty product: it is no item of the sale.
    if (!currentProduct_ || currentProduct_->Id == 0) return;
    currentProduct_->Price = TextToValue(ePreco->text());
    AddItem(*currentProduct_);
    ResetSale();
}

// ---- Item entry ---------------------------------------------------------------------------

TDFeProduct TformPDV::GetProduct(qint64 productId, int quantity, double price) {
    ModuleState& m = moduleState();
    TDFeProduct product;
    TResultSet& rs = *m.resultSet;
    // A product that could not be read is not one the catalogue lacks.
    ReadRecords(FormatRoute(Routes::ViewDFeProduct, {m.tenant, QString::number(productId)}),
                QStringLiteral("o produto %1 não foi consultado").arg(productId));
    if (!rs.GetValidDataModel(QStringLiteral("viewdfeproduct")) || rs.Count() == 0) return product;
    rs.First();
    product.Id = rs.FieldByName(QStringLiteral("id")).AsInteger();
    product.EAN = rs.FieldByName(QStringLiteral("barcode")).AsString();
    product.Name = rs.FieldByName(QStringLiteral("description")).AsString();
    product.NCM = rs.FieldByName(QStringLiteral("ncm")).AsString();
    product.CFOP = rs.FieldByName(QStringLiteral("cfop")).AsString();
    product.Unity = rs.FieldByName(QStringLiteral("unity")).AsString();
    product.Ammount = quantity;
    product.Price = price != 0 ? Round2(price) : Round2(rs.FieldByName(QStringLiteral("price")).AsFloat());
    product.CEST = rs.FieldByName(QStringLiteral("cest")).AsString();
    product.CST = rs.FieldByName(QStringLiteral("cst")).AsString();
    product.ICMS = rs.FieldByName(QStringLiteral("icms")).AsFloat();
    product.Origin = rs.FieldByName(QStringLiteral("origin")).AsInteger();
    return product;
}

double TformPDV::ItemTotal(int quantity, double price) { return quantity * price; }

double TformPDV::TextToValue(const QString& text) {
    QString kept;
    for (QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',')) kept += c;
    // The comma stands for the regional decimal separator.
    kept.replace(QLatin1Char(','), regionalSettings().decimalSeparator);
    return StrToFloat(kept);
}

void TformPDV::AddItem(const TDFeProduct& product) {
    saleOpen_ = true;
    saleProducts_.push_back(product);
    saleTotal_ += product.Ammount * product.Price;
    eTotalCupom->setText(FormatFloat(kItemPicture, saleTotal_));
    if (eCupom->document()->isEmpty())
        eCupom->appendPlainText(QStringLiteral("Item | Código | Descrição | Qtd. | Preço | Valor"));
    ++itemCounter_;
    QString number = QString::number(itemCounter_);
    if (number.size() < 3) number = QString(3 - number.size(), QLatin1Char('0')) + number;
    eCupom->appendPlainText(number + QLatin1Char(' ') + QString::number(product.Id) + QLatin1Char(' ') + product.Name +
                            QLatin1Char(' ') + QString::number(product.Ammount) + QLatin1Char(' ') +
                            FormatFloat(kItemPicture, product.Price) + QLatin1Char(' ') +
                            FormatFloat(kItemPicture, product.Ammount * product.Price));
    eItens->setText(QString::number(saleProducts_.size()));
    // The product is in the sale now: the same code typed next is a new item, looked up again.
    currentProduct_.reset();
    ResetSale();
}

void TformPDV::ClearItemFields() {
    // The screen emptying its fields is no leaving of them: a price just cleared must neither
    // fail to convert nor ask about a discount.
    clearingFields_ = true;
    eTotalItem->clear();
    ePreco->clear();
    eQuantidade->clear();
    eCodigo->clear();
    eCodigo->setFocus();
    clearingFields_ = false;
}

void TformPDV::ResetSale() {
    if (!saleOpen_) {
        if (TEFAdapter* tef = CurrentTEFAdapter()) tef->SaleEnded();
        eCupom->clear();
        eTotalCupom->clear();
        saleProducts_.clear();
        preSaleIds_.clear();
        saleTotal_ = 0;
        amountDue_ = 0;
        salerId_ = 0;
        itemCounter_ = 0;
        nfceNumber_ = 0;
        // A new sale: the last one's NFC-e and product must not block or shortcut it.
        nfceIssued_ = false;
        currentProduct_.reset();
        counterRecordId_ = 0;
        tbPagamentos->emptyDataSet();
        ePagamentos->setVisible(false);
        saleCustomer_ = std::make_unique<TCustomer>();
        eDisplay->setText(QStringLiteral("CAIXA LIVRE"));
        observation_.clear();
        lastNFCeKey_.clear();
        saleJournalFile_.clear();
        eItens->clear();
        lVendedor->clear();
        lCliente->clear();
        HidePanels();
        pVenda->raise();
        pVenda->setVisible(true);
        pVenda->setEnabled(true);
    } else {
        eDisplay->clear();
    }
    ClearItemFields();
}

void TformPDV::HidePanels() {
    pMensagem->setVisible(false);
    pMensagem->setEnabled(false);
    pPagamento->setVisible(false);
    pPagamento->setEnabled(false);
}

// ---- The keys' actions ----------------------------------------------------------------------

void TformPDV::ImportPreSale() {
    if (RefuseChangeOfLockedSale()) return;
    const QDate today = toQDateTime(Now()).date();
    TFormPrevenda dialog(this);
    dialog.eDate1->setDate(today);
    dialog.eDate2->setDate(today);
    // A list that could not be read was told: no empty list to choose from opens.
    if (!dialog.GetPreSale(*dialog.tbPrevenda, Date(), Date()) || ui::execModal(dialog) != QDialog::Accepted) return;

    MemTable& head = *dialog.tbPrevenda;
    MemTable& items = *dialog.tbPrevendaItens;
    // Items the operator excluded in the dialog stay out of the sale.
    const int preSaleId = head[QStringLiteral("ID")].asInteger();
    // Items that could not be read are not imported as none: the sale takes nothing of the pre-sale.
    if (dialog.EditedPreSale() != preSaleId && !dialog.GetPreSaleItens(items, preSaleId)) return;
    // All that the pre-sale brings is read before any of it enters the sale: a read that fails
    // stops the import with nothing taken.
    std::vector<TDFeProduct> products;
    QStringList leftOut;
    for (items.first(); !items.eof(); items.next()) {
        const int quantity = items[QStringLiteral("Amount")].asInteger();
        const double price = items[QStringLiteral("Price")].asFloat();
        products.push_back(GetProduct(items[QStringLiteral("ProductId")].asInteger(), quantity, price));
        if (products.back().Id == 0)
            leftOut << items[QStringLiteral("ProductId")].asString() + QStringLiteral(" - ") +
                           items[QStringLiteral("Description")].asString() + QStringLiteral(" (QTD ") +
                           QString::number(quantity) + QLatin1Char(')');
    }
    const QString customerCode = head[QStringLiteral("clienteCodigo")].asString();
    const bool withCustomer =
        customerCode != moduleState().clientePadrao && !customerCode.isEmpty() && customerCode != QStringLiteral("0");
    if (withCustomer) dialog.GetCustomer(dialog.Customer(), head[QStringLiteral("clienteCPFCNPJ")].asString());

    if (!items.isEmpty()) {
        items.first();
        preSaleIds_.append(items[QStringLiteral("Id")].asString());
    }
    for (const TDFeProduct& product : products) {
        currentProduct_ = std::make_unique<TDFeProduct>(product);
        if (currentProduct_->Id != 0) AddItem(*currentProduct_);
    }
    // The sale comes to less than the pre-sale: the operator must know what is missing.
    if (!leftOut.isEmpty())
        ui::warning(QStringLiteral("ITENS DA PREVENDA NÃO LOCALIZADOS NO CADASTRO DE PRODUTOS, FORA DA VENDA:\r") +
                    leftOut.join(QLatin1Char('\r')));

    const int salerCode = head[QStringLiteral("CodVendedor")].asInteger();
    if (salerCode <= 0) {
        salerId_ = 1;
    } else {
        salerId_ = salerCode;
        lVendedor->setText(QStringLiteral("VENDEDOR: ") + QString::number(salerCode) + QStringLiteral(" - ") +
                           head[QStringLiteral("Vendedor")].asString());
    }

    if (withCustomer) {
        lCliente->setText(QStringLiteral("CLIENTE: ") + dialog.Customer().Name);
        *saleCustomer_ = dialog.Customer();
        return;
    }
    if (ui::confirm(kCustomerQuestion)) IdentifyCustomer();
}

void TformPDV::IdentifySaler() {
    if (RefuseChangeOfLockedSale()) return;
    TFormVendedores dialog(this);
    // A list that could not be read was told; there is nothing to choose from.
    if (!dialog.Loaded() || ui::execModal(dialog) != QDialog::Accepted || dialog.tbVendedores->isEmpty()) return;
    const int id = (*dialog.tbVendedores)[QStringLiteral("ID")].asInteger();
    if (id > 0) {
        salerId_ = id;
        lVendedor->setText(QStringLiteral("VENDEDOR: ") + (*dialog.tbVendedores)[QStringLiteral("Nome")].asString());
    }
}

void TformPDV::IdentifyCustomer() {
    if (RefuseChangeOfLockedSale()) return;
    TFormClientes dialog(this);
    if (ui::execModal(dialog) != QDialog::Accepted) return;
    TCustomer& record = dialog.Customer();
    if (NewCustomer) {
        dialog.ReadFields(record);
        if (dialog.PostCustomer(record)) {
            NewCustomer = false;
            ui::showMessage(QStringLiteral("CLIENTE CADASTRADO COM SUCESSO!"));
        }
    } else if (dialog.btEditar->text() == QStringLiteral("Salvar")) {
        dialog.ReadFields(record);
        if (dialog.PatchCustomer(record)) ui::showMessage(QStringLiteral("CADASTRADO ALTERADO COM SUCESSO!"));
    }
    dialog.GetCustomer(*saleCustomer_, dialog.eCPFCNPJ->text());
    MemTable& cities = *dialog.tbCidades;
    if (cities.active() && cities.locate(QStringLiteral("Nome"), dialog.eCidade->currentText())) {
        saleCustomer_->City = cities[QStringLiteral("Nome")].asString();
        saleCustomer_->CityCode = cities[QStringLiteral("Codigo")].asInteger();
        saleCustomer_->State = cities[QStringLiteral("UF")].asString();
    }
    lCliente->setText(QStringLiteral("CLIENTE: ") + QString::number(saleCustomer_->ID) + saleCustomer_->Name);
}

bool TformPDV::CustomerIdentified() const {
    const QString digits = OnlyDigits(saleCustomer_->CPFCNPJ);
    return (digits.size() == 11 && IsValidCPF(digits)) || (digits.size() == 14 && IsValidCNPJ(digits));
}

double TformPDV::PaidSoFar() const {
    double paid = 0;
    MemTable& t = *tbPagamentos;
    for (int row = 0; row < t.recordCount(); ++row) paid += t.valueAt(row, t.fieldIndex(QStringLiteral("Valor"))).toDouble();
    return Round2(paid);
}

bool TformPDV::HasCardPayments() const {
    MemTable& t = *tbPagamentos;
    for (int row = 0; row < t.recordCount(); ++row)
        if (t.valueAt(row, t.fieldIndex(QStringLiteral("Nome"))).toString() != kDinheiro) return true;
    return false;
}

// A card payment taken is final: the sale holding it ends only when the operator says so
// knowing it.
bool TformPDV::ConfirmDroppingCardPayments() {
    if (nfceIssued_) return true;
    // The service may hold an NFC-e for this sale whose reply was lost: dropping the sale
    // would leave it unrecorded, so only an explicit Yes does.
    if (NumberUncertain() &&
        !ui::confirmDefaultNo(QStringLiteral("A NFC-e Nº ") + QString::number(nfceNumber_) +
                              QStringLiteral(" PODE JÁ TER SIDO EMITIDA. Deseja abandonar a venda assim mesmo?")))
        return false;
    if (!HasCardPayments()) return true;
    return ui::confirm(QStringLiteral("Esta venda tem pagamento com cartão já aprovado, que não será desfeito. "
                                      "Deseja abandonar a venda assim mesmo?"));
}

void TformPDV::CloseSale() {
    if (RefuseChangeOfLockedSale()) return;
    if (salerId_ <= 1) {
        salerId_ = 1;
        if (ui::confirm(QStringLiteral("Deseja identificar o vendedor?"))) IdentifySaler();
    }
    if (!CustomerIdentified() && ui::confirm(kCustomerQuestion)) IdentifyCustomer();
    if (nfceNumber_ < 1) nfceNumber_ = NumberAfterSettled(GetNFCeNumber(), settledNumber_);
    ShowPaymentPanel();
}

void TformPDV::ShowPaymentPanel() {
    eDisplay->setText(QStringLiteral("EM PAGAMENTO"));
    pPagamento->raise();
    pPagamento->setEnabled(true);
    // Payments taken before a "Cancelar" still count: only the rest is due.
    amountDue_ = Round2(saleTotal_ - PaidSoFar());
    eValor->setText(FormatFloat(kValuePicture, amountDue_));
    ePagamentos->setVisible(!tbPagamentos->isEmpty());
    pPagamento->setVisible(true);
    ePagamento->setFocus();
}

int TformPDV::GetNFCeNumber() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    rs.LoadData(m.db->Get(FormatRoute(Routes::DFeConfig, {issuer_.CorporateCode})));
    // A number the backend did not give would walk the tax authority's refusals up from it.
    const std::optional<TCounterRead> read = NumberAfterCounter(rs);
    if (!read)
        throw Exception(QStringLiteral("O número da próxima NFC-e não foi lido do servidor: nenhuma NFC-e foi "
                                       "emitida e a venda continua como está. Tecle F3 para tentar novamente."));
    counterRecordId_ = read->RecordId;
    return read->Number;
}

void TformPDV::CancelSale() {
    if (!ui::confirm(QStringLiteral("Deseja desistir da venda?"))) return;
    if (!ConfirmDroppingCardPayments()) return;
    HidePanels();
    pVenda->setVisible(true);
    pVenda->setEnabled(true);
    currentProduct_.reset();
    saleOpen_ = false;
    saleProducts_.clear();
    ResetSale();
    eItens->setText(QStringLiteral("0"));
}

void TformPDV::ServiceStatus() {
    ui::showMessage(ServiceStatusMotive());
}

void TformPDV::AskToLeave() {
    if (!ui::confirm(QStringLiteral("Deseja sair do PDV?"))) return;
    if (saleOpen_ && !ConfirmDroppingCardPayments()) return;
    close();
}

void TformPDV::TEFAdministration() {
    TEFAdapter* tef = CurrentTEFAdapter();
    if (!tef) return;
    const QString display = eDisplay->text();
    tef->Administration(moduleState().tenant);
    eDisplay->setText(display);
}

void TformPDV::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ResetSale();
}

void TformPDV::closeEvent(QCloseEvent* event) {
    closing_ = true;
    if (TEFAdapter* tef = CurrentTEFAdapter()) ui::guarded([tef] { tef->EndTEF(moduleState().tenant); });
    currentProduct_.reset();
    QDialog::closeEvent(event);
}

// ---- Payments ------------------------------------------------------------------------------

void TformPDV::LoadCardFlags() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    if (!LoadList(FormatRoute(Routes::CreditCardFlag, {m.tenant}))) return;
    eBandeira->clear();
    cardFlags_.clear();
    rs.First();
    while (!rs.Eof()) {
        auto flag = std::make_unique<TCreditCardFlag>();
        flag->ID = rs.FieldByName(QStringLiteral("id")).AsInteger();
        flag->Code = rs.FieldByName(QStringLiteral("code")).AsString();
        flag->Name = rs.FieldByName(QStringLiteral("name")).AsString();
        eBandeira->addItem(flag->Name, QVariant::fromValue(static_cast<void*>(flag.get())));
        cardFlags_.push_back(std::move(flag));
        rs.Next();
    }
    eBandeira->setCurrentIndex(-1);
    if (LoadList(FormatRoute(Routes::CreditCardIssuer, {m.tenant})) && rs.Count() > 0) {
        rs.First();
        acquirerCNPJ_ = rs.FieldByName(QStringLiteral("corporateCode")).AsString();
    }
}

bool TformPDV::CardMeans() const {
    const QString means = ePagamento->currentText();
    return ePagamento->currentIndex() >= 0 && means != kDinheiro;
}

void TformPDV::ePagamentoExit() {
    if (ePagamento->currentIndex() < 0) return;
    if (ePagamento->currentText() == kDinheiro) {
        eBandeira->setCurrentIndex(-1);
        eBandeira->setEnabled(false);
    } else {
        // Flags that could not be read at the opening are read again for the card.
        if (cardFlags_.empty()) ui::guarded([this] { LoadCardFlags(); });
        eBandeira->setEnabled(true);
    }
}

void TformPDV::ePagamentoEnter() {
    if (ePagamento->currentIndex() < 0) return;
    if (ePagamento->currentText() == kDinheiro) {
        eValor->setFocus();
    } else {
        eBandeira->setEnabled(true);
        eBandeira->setFocus();
    }
}

bool TformPDV::eValorExit() {
    const double amount = TextToValue(eValor->text());
    eValor->setText(FormatFloat(kValuePicture, amount));
    if (CardMeans() && amount > amountDue_) {
        ui::showMessage(kCardAboveDue);
        eValor->setText(FormatFloat(kValuePicture, amountDue_));
        eValor->selectAll();
        return false;
    }
    if (amount < saleTotal_ && amountDue_ > 0) ePagamentos->setVisible(true);
    else if (amount >= saleTotal_) ePagamentos->setVisible(!tbPagamentos->isEmpty() && HasCardPayments());
    return true;
}

void TformPDV::eValorEnter() {
    // The sale's NFC-e is authorised: nothing more is paid or issued for it.
    if (nfceIssued_) return;
    // A sale whose try may have been issued is only tried again, as it stands.
    if (ePagamento->currentIndex() >= 0 && RefuseChangeOfLockedSale()) {
        ePagamento->setCurrentIndex(-1);
        eBandeira->setCurrentIndex(-1);
        return;
    }
    if (SaleLocked()) {
        IssueNFCe();
        return;
    }
    const double amount = Round2(TextToValue(eValor->text()));
    if (CardMeans()) {
        if (amount > amountDue_) {
            ui::showMessage(kCardAboveDue);
            eValor->setText(FormatFloat(kValuePicture, amountDue_));
            eValor->selectAll();
            return;
        }
        if (eBandeira->currentIndex() < 0) {
            ui::showMessage(QStringLiteral("Favor selecionar a bandeira do cartão!"));
            eBandeira->setFocus();
            return;
        }
        if (!CardPayment(amount)) return;
    } else if (ePagamento->currentIndex() >= 0) {
        AddPayment(QString(), QString(), 0, amount);
    }
    if (amountDue_ <= 0) {
        if (amountDue_ < 0)
            ui::showMessage(QStringLiteral("Valor do troco: ") + FormatFloat(QStringLiteral("R$ ###,###,###,##0.00"), -amountDue_));
        IssueNFCe();
        FocusNextKey();
    } else {
        eValor->selectAll();
    }
}

void TformPDV::AddPayment(const QString& autorizacao, const QString& rede, int parcelas, double amount) {
    MemTable& t = *tbPagamentos;
    const int id = t.recordCount() + 1;
    t.append();
    t[QStringLiteral("id")].setInteger(id);
    t[QStringLiteral("Nome")].setString(ePagamento->currentText());
    t[QStringLiteral("Bandeira")].setString(eBandeira->currentText());
    t[QStringLiteral("Valor")].setFloat(amount > amountDue_ ? amountDue_ : amount);
    t[QStringLiteral("Autorizacao")].setString(autorizacao);
    t[QStringLiteral("Parcelas")].setInteger(parcelas);
    t[QStringLiteral("NumeroNFCE")].setInteger(nfceNumber_);
    t[QStringLiteral("Rede")].setString(rede);
    t.post();
    amountDue_ = Round2(amountDue_ - amount);
    eValor->setText(amountDue_ < 0 ? QStringLiteral("0,00") : FormatFloat(kValuePicture, amountDue_));
    ePagamento->setCurrentIndex(-1);
    eBandeira->setCurrentIndex(-1);
    if (ePagamentos->isHidden() && HasCardPayments()) ePagamentos->setVisible(true);
    ePagamento->setFocus();
}

bool TformPDV::CardPayment(double amount) {
    if (!TefIntegratedAnyCase()) {
        TFormPOS dialog(this);
        // Without the acquirers, told when they could not be read, no card machine can be named.
        if (!dialog.Loaded() || ui::execModal(dialog) != QDialog::Accepted) return false;
        const TCreditCardIssuer* acquirer = dialog.SelectedIssuer();
        AddPayment(dialog.eAutorizacao->text(), acquirer ? acquirer->SocialCode : QString(),
                   StrToInt(dialog.eParcelas->text()), amount);
        return true;
    }
    TEFAdapter* tef = CurrentTEFAdapter();
    if (!tef) throw Exception(QStringLiteral("TEF não inicializado."));
    const auto* flag = static_cast<const TCreditCardFlag*>(eBandeira->currentData().value<void*>());
    TAutorization autorization;
    tef->Payment(moduleState().tenant, flag ? flag->Code : QString(), autorization, QString::number(nfceNumber_),
                 amount);
    if (!autorization.Success) return false;
    AddPayment(autorization.Code, autorization.Rede, autorization.Parcela, amount);
    return true;
}

void TformPDV::btObsClick() {
    if (RefuseChangeOfLockedSale()) return;
    // The observation is the operator's own text: opened again, the box goes on from it rather
    // than having the first key typed replace it.
    ui::inputQuery(QStringLiteral("Inserir Observações"), QStringLiteral("Observações"), observation_, true);
}

void TformPDV::ButtonClick(void (TformPDV::*action)()) {
    ui::guarded([this, action] { (this->*action)(); });
    FocusNextKey();
}

void TformPDV::FocusNextKey() {
    // A button clicked keeps the keyboard: the amount typed next would be lost, and Space
    // would press the button again.
    if (pMensagem->isVisible() && pMensagem->isEnabled()) {
        // The sale ends with "Fechar"; an NFC-e not authorised is tried again first.
        (nfceIssued_ ? btClose : btPrint)->setFocus();
    } else if (pPagamento->isVisible() && pPagamento->isEnabled()) {
        // The amount, or Enter to issue what is paid.
        eValor->setFocus();
        eValor->selectAll();
    } else {
        eCodigo->setFocus();
    }
}

void TformPDV::btCancelarClick() {
    if (RefuseChangeOfLockedSale()) return;
    HidePanels();
    eDisplay->clear();
    ClearItemFields();
}

// ---- The issue ----------------------------------------------------------------------------

int TformPDV::IssueNFCe() {
    // Each number the service says is taken gives way to the next one.
    for (;;) {
        bool nextNumber = false;
        int stat = 0;
        try {
            stat = IssueOnce(nextNumber);
        } catch (...) {
            // Stopped before the job left: nothing is being issued, the sale is still paying.
            if (eDisplay->text().startsWith(QStringLiteral("EMITINDO"))) eDisplay->setText(QStringLiteral("EM PAGAMENTO"));
            throw;
        }
        if (!nextNumber) return stat;
    }
}

// The job's parameter: the sale as it stands, under its number.
void TformPDV::FillIssueParam(TDFeParam& param) const {
    ModuleState& m = moduleState();
    param.Enterprise = m.tenant;
    param.Number = nfceNumber_;
    param.Lot = 0;
    param.NatureOperation = std::make_unique<TDFeNatureOperation>();
    param.NatureOperation->Name = QStringLiteral("VENDA");
    param.Issuer = std::make_unique<TDFeIssuer>(issuer_);

    MemTable& t = *tbPagamentos;
    t.first();
    while (!t.eof()) {
        auto pay = std::make_unique<TPaymentForm>();
        const QString nome = t[QStringLiteral("Nome")].asString();
        pay->Payment = nome == kDinheiro ? fpDinheiro : nome == kCredito ? fpCartaoCredito : fpCartaoDebito;
        pay->Value = t[QStringLiteral("Valor")].asFloat();
        if (nome != kDinheiro) {
            pay->Int = m.tef == kIntegrado ? tiPagIntegrado : tiPagNaoIntegrado;
            // A card-machine row names the acquirer the operator chose.
            const QString rede = t[QStringLiteral("Rede")].asString();
            pay->CNPJ = pay->Int == tiPagNaoIntegrado && OnlyDigits(rede).size() == 14 && rede.size() == 14
                            ? rede
                            : acquirerCNPJ_;
            // The row holds the flag's name; its brand is the flag's layout code.
            QString band = t[QStringLiteral("Bandeira")].asString();
            for (const auto& flag : cardFlags_)
                if (flag->Name == band) {
                    band = flag->Code;
                    break;
                }
            bool ok = false;
            pay->Band = CodigoParaBandeiraCartao(ok, band);
            pay->Aut = QString::number(StrToInt(t[QStringLiteral("Autorizacao")].asString()));
        }
        param.Payment.push_back(std::move(pay));
        t.next();
    }

    param.Customer = std::make_unique<TDFeCustomer>();
    if (CustomerIdentified()) {
        param.Customer->CorporateCode = saleCustomer_->CPFCNPJ;
        param.Customer->Name = saleCustomer_->Name;
    }
    for (const TDFeProduct& p : saleProducts_) param.Products.push_back(std::make_unique<TDFeProduct>(p));
    param.Obs = observation_;
}

int TformPDV::IssueOnce(bool& nextNumber) {
    ModuleState& m = moduleState();
    nfceIssued_ = false;
    eDisplay->setText(QStringLiteral("EMITINDO NFC-e Nº ") + QString::number(nfceNumber_) + QStringLiteral(" AGUARDE!"));
    eDisplay->repaint();
    QCoreApplication::processEvents();

    TDFeParam param;
    FillIssueParam(param);

    // The job is on disk before it leaves, so that a lost reply is known to any later screen.
    const QString paramText = param.ToJsonString();
    const IssueJournal journal;
    SendJournalWrites();
    std::vector<TJournalEntry> tries = journal.InFlightEntries(m.tenant, issuer_.CorporateCode, nfceNumber_);
    // This sale's own earlier try of the number: same screen, same job.
    std::optional<size_t> own;
    for (size_t i = 0; i < tries.size(); ++i)
        if (!saleJournalFile_.isEmpty() && tries[i].FileName == saleJournalFile_ && tries[i].Param == paramText) own = i;
    TJournalEntry entry;
    if (own) {
        entry = tries[*own];
    } else {
        entry.Tenant = m.tenant;
        entry.IssuerCNPJ = issuer_.CorporateCode;
        entry.Number = nfceNumber_;
        entry.Param = paramText;
        entry.Time = toQDateTime(Now()).toString(Qt::ISODate);
        entry.Sale = {issuer_.ID, counterRecordId_, saleCustomer_->ID, salerId_, preSaleIds_};
        journal.Store(entry);
        saleJournalFile_ = entry.FileName;
    }
    // What this try alone put in the journal leaves it when the try settles nothing.
    auto dropThisTry = [&] {
        if (own) return;
        journal.Remove(entry);
        saleJournalFile_.clear();
    };
    // A failed exchange leaves the entry: the job may have reached the service and issued the
    // number before the reply was lost.
    std::unique_ptr<TDFeBasicResponse> reply;
    try {
        reply = RunNFCeJob(QStringLiteral("CreateNFCe"), param);
    } catch (const std::exception& e) {
        // A job that never left issued nothing, unless an earlier try of the sale had its reply lost.
        if (!own && dynamic_cast<const EHttpNotConnected*>(&e)) {
            dropThisTry();
            throw Exception(QStringLiteral("A NFC-e Nº %1 não foi emitida: %2. Tente novamente.")
                                .arg(nfceNumber_)
                                .arg(UnreadableJobReply(e)));
        }
        eDisplay->setText(PossiblyIssuedText(nfceNumber_));
        throw Exception(QStringLiteral("A NFC-e Nº %1 pode ter sido emitida: %2. Ela será verificada na próxima "
                                       "emissão ou abertura do PDV.")
                            .arg(nfceNumber_)
                            .arg(UnreadableJobReply(e)));
    }
    if (NumberTaken(reply->Stat)) {
        // This job issued nothing; what holds the number is some earlier try's NFC-e, or another's.
        dropThisTry();
        const TakenNumber taken = SettleTakenNumber(*reply, tries, own);
        if (taken != TakenNumber::ThisSale) {
            nextNumber = taken == TakenNumber::NextNumber;
            if (nextNumber) NextNFCeNumber();
            return 204;
        }
    }
    const bool decided = reply->Stat == 100 || reply->Stat == 101 || reply->Stat == 110;
    // A refusal may come before the number is looked at: earlier tries of it stay.
    if (!decided) dropThisTry();

    pMensagem->raise();
    pMensagem->setEnabled(true);
    QString display = QStringLiteral("ERRO NA EMISSÃO DA NFC-e!  CÓDIGO DO ERRO: ") + QString::number(reply->Stat);
    QString memo = reply->Motive;
    if (decided) {
        RecordThisSale(entry, tries, *reply);

        if (reply->Stat == 100) {
            display = QStringLiteral("NFC-e ") + QString::number(nfceNumber_) + QStringLiteral(" AUTORIZADA COM SUCESSO!");
            // The operator sees the authorisation while asked for the e-mail.
            eDisplay->setText(display);
            memo = QStringLiteral("\rProtocolo: ") + reply->Protocol;
            lastNFCeKey_ = reply->Key;
            nfceIssued_ = true;
            // The NFC-e is authorised and recorded whatever the e-mail or the print does next.
            if (!param.Customer->CorporateCode.isEmpty()) ui::guarded([&] { OfferMail(reply->Key); });
            ui::guarded([&] { PrintNFCe(reply->Key); });
            btMail->setEnabled(true);
            btPrint->setText(QStringLiteral("Imprimir"));
        }
    }

    lastNFCeKey_ = reply->Key;
    eDisplay->setText(display);
    eMemo->setPlainText(memo);
    if (!nfceIssued_) {
        btMail->setEnabled(false);
        btPrint->setText(QStringLiteral("Tentar Novamente"));
    }
    pMensagem->setVisible(true);
    return reply->Stat;
}

// The number holds this sale's document: no other try issued it. The backend writes are built
// now and kept until the backend has taken each one; the sale goes on, and the writes left are
// sent again at the next issue or screen.
void TformPDV::RecordThisSale(TJournalEntry& entry, const std::vector<TJournalEntry>& tries,
                              const TDFeBasicResponse& reply) {
    ModuleState& m = moduleState();
    const IssueJournal journal;
    for (const TJournalEntry& other : tries)
        if (other.FileName != entry.FileName) journal.Remove(other);
    saleJournalFile_.clear();
    entry.Authorised = true;
    entry.TakenUnnamed = false;
    entry.Sale = {issuer_.ID, counterRecordId_, saleCustomer_->ID, salerId_, preSaleIds_};
    entry.Writes = AuthorisationWrites(entry, reply.Stat, reply, Now(), m.hostUser);
    KeepJournalWrites(*m.db, entry, true);
}

// The service says the number is taken. When this sale's own earlier try holds it, the reply's
// stat then reads as the document's (authorised or denied) and the other tries leave the
// journal; otherwise the tries are settled as the document tells, or as the operator says, and
// the sale moves on to the next number or stays as it is.
TformPDV::TakenNumber TformPDV::SettleTakenNumber(TDFeBasicResponse& reply, std::vector<TJournalEntry>& tries,
                                                  std::optional<size_t> own) {
    const IssueJournal journal;
    const auto movingOn = [&] {
        eDisplay->setText(QStringLiteral("NFC-e Nº ") + QString::number(nfceNumber_) +
                          QStringLiteral(" NÃO DISPONÍVEL! TENTANDO PRÓXIMO NÚMERO!"));
        return TakenNumber::NextNumber;
    };
    if (tries.empty()) return movingOn();
    // A document the backend records already is another sale's.
    const bool elsewhere = KeyRecordedElsewhere(reply);
    const std::optional<TSaleFacts> document = elsewhere ? std::nullopt : HeldDocument(reply);
    if (!elsewhere && !document) {
        // Nothing tells whose it is: only the operator can settle the number.
        return SettleUnnamed(tries) ? TakenNumber::NextNumber : TakenNumber::Stay;
    }
    const size_t none = tries.size();
    const size_t holder = elsewhere ? none : WhoseDocumentIs(*document, reply, tries, own).value_or(none);
    // Every other try of the number issued nothing.
    for (size_t i = 0; i < tries.size(); ++i)
        if (i != holder) journal.Remove(tries[i]);
    if (own && holder == *own) {
        reply.Stat = reply.Stat == 205 ? 110 : 100;
        return TakenNumber::ThisSale;
    }
    if (holder != none) RecordEarlierSale(tries[holder], reply);
    saleJournalFile_.clear();
    return holder != none ? TakenNumber::NextNumber : movingOn();
}

// The service's XML of the document that holds the number, read for what it holds; none when the
// reply names no document or it cannot be read.
std::optional<TSaleFacts> TformPDV::HeldDocument(const TDFeBasicResponse& reply) const {
    if (reply.Key.size() != 44 || OnlyDigits(reply.Key) != reply.Key) return std::nullopt;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("held.xml"));
    try {
        if (!folder.isValid() || !DownloadXML(DFeServiceUrl(), reply.Key, file, QStringLiteral("20") + reply.Key.mid(2, 4),
                                              reply.Key.mid(6, 14)))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return FactsOfDocument(f.readAll());
}

// Which try issued the document, as its contents tell or, where they fit several tries alike,
// as the operator says on seeing it; none: no try of the journal.
std::optional<size_t> TformPDV::WhoseDocumentIs(const TSaleFacts& document, const TDFeBasicResponse& reply,
                                                const std::vector<TJournalEntry>& tries,
                                                std::optional<size_t> own) {
    const THeldNumber held = WhoseDocument(document, tries, own);
    if (held.Outcome == THeldNumber::NoTry) return std::nullopt;
    if (held.Outcome != THeldNumber::Undecided) return held.Fitting.front();
    QStringList items;
    for (const TSaleFacts::Item& item : document.Items)
        items << item.Code + QStringLiteral(" x ") + FormatFloat(QStringLiteral("0.####"), item.Quantity) +
                     QStringLiteral(" a R$ ") + FormatFloat(kItemPicture, item.Price);
    const QString shown = QStringLiteral("A NFC-e Nº %1 do serviço (chave %2), emitida em %3, total R$ %4, itens: %5.")
                              .arg(nfceNumber_)
                              .arg(reply.Key, document.Time.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                   FormatFloat(kItemPicture, document.Total), items.join(QStringLiteral("; ")));
    for (size_t i : held.Fitting) {
        const QString sale = own && i == *own ? QStringLiteral("É A NFC-e DESTA VENDA?")
                                      : QStringLiteral("É A NFC-e DA VENDA ENVIADA EM %1?")
                                            .arg(QDateTime::fromString(tries[i].Time, Qt::ISODate)
                                                     .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        if (ui::confirmDefaultNo(shown + u'\r' + sale)) return i;
    }
    return std::nullopt;
}

// An earlier sale's NFC-e holds the number: it is recorded as that sale built it, and this
// sale goes on under the next number.
void TformPDV::RecordEarlierSale(TJournalEntry earlier, TDFeBasicResponse reply) {
    ModuleState& m = moduleState();
    const int heldStat = reply.Stat == 205 ? 110 : 100;
    if (reply.Total == 0) {
        const std::optional<TSaleFacts> facts = FactsOfTry(earlier);
        reply.Total = facts ? facts->Total : 0;
    }
    if (!earlier.Sale.Known) earlier.Sale = SaleOfOlderEntry(earlier);
    earlier.Authorised = true;
    earlier.Writes = AuthorisationWrites(earlier, heldStat, reply,
                                         fromQDateTime(QDateTime::fromString(earlier.Time, Qt::ISODate)), m.hostUser);
    const QString recorded = KeepJournalWrites(*m.db, earlier, false) ? QStringLiteral("foi gravada no servidor")
                                                                      : QStringLiteral("será gravada no servidor");
    ui::warning(heldStat == 100
                    ? QStringLiteral("NFC-e %1 autorizada para uma venda anterior, cuja resposta se perdeu: %2 e "
                                     "pode ser cancelada na tela principal. Esta venda segue com a NFC-e %3.")
                          .arg(nfceNumber_)
                          .arg(recorded)
                          .arg(nfceNumber_ + 1)
                    : QStringLiteral("NFC-e %1 denegada para uma venda anterior, cuja resposta se perdeu: %2. "
                                     "Esta venda segue com a NFC-e %3.")
                          .arg(nfceNumber_)
                          .arg(recorded)
                          .arg(nfceNumber_ + 1));
}

// The number is taken and no document tells by whom: the operator's Yes says no try of it
// issued it, and they leave the journal, kept in its log; a No keeps them, asked at each start.
bool TformPDV::SettleUnnamed(std::vector<TJournalEntry>& tries) {
    const IssueJournal journal;
    const int number = nfceNumber_;
    if (ConfirmNextNumber(number)) {
        DiscardTakenNumber(tries, number);
        saleJournalFile_.clear();
        return true;
    }
    for (TJournalEntry& e : tries) {
        if (e.TakenUnnamed) continue;
        e.TakenUnnamed = true;
        journal.Store(e);
    }
    return false;
}

// The operator said no try of the number issued it: they leave the journal, kept in its log,
// and the counter is moved past the number, which the service holds all the same.
void TformPDV::DiscardTakenNumber(const std::vector<TJournalEntry>& tries, int number) {
    const IssueJournal journal;
    for (const TJournalEntry& e : tries) journal.Discard(e, NotIssuedLogText(number));
    for (const TJournalEntry& e : tries) {
        std::optional<TJournalEntry> counter = TakenNumberEntry(e);
        if (!counter) continue;
        if (moduleState().db) KeepJournalWrites(*moduleState().db, *counter);
        break;
    }
}

// After a lost reply the number may already hold this sale's NFC-e: the sale, its items and
// payments stay as they are until the operator has checked and says to issue under the next one.
bool TformPDV::ConfirmNextNumber(int number) {
    const QString warning = PossiblyIssuedText(number);
    eDisplay->setText(warning);
    ui::warning(warning);
    return ui::confirmDefaultNo(QStringLiteral("CONFIRMA QUE A NFC-e Nº ") + QString::number(number) +
                                QStringLiteral(" NÃO FOI EMITIDA E DESEJA EMITIR ESTA VENDA COM A NFC-e Nº ") +
                                QString::number(number + 1) + QLatin1Char('?'));
}

bool TformPDV::NumberUncertain() const {
    return nfceNumber_ > 0 && IssueJournal().InFlight(moduleState().tenant, issuer_.CorporateCode, nfceNumber_);
}

bool TformPDV::SaleLocked() const {
    if (saleJournalFile_.isEmpty() || nfceIssued_) return false;
    for (const TJournalEntry& e : IssueJournal().InFlightEntries(moduleState().tenant, issuer_.CorporateCode, nfceNumber_))
        if (e.FileName == saleJournalFile_) return true;
    return false;
}

bool TformPDV::RefuseChangeOfLockedSale() {
    // An authorised sale is what its NFC-e holds: it only ends, with "Fechar".
    if (nfceIssued_) return true;
    if (!SaleLocked()) return false;
    ui::warning(QStringLiteral("A NFC-e Nº %1 PODE JÁ TER SIDO EMITIDA PARA ESTA VENDA: os itens, os pagamentos, o "
                               "cliente e a observação ficam como estão até que ela seja conferida. Tecle Enter em "
                               "Valor para emitir novamente, ou F4 para abandonar a venda.")
                    .arg(nfceNumber_));
    return true;
}

// Whatever an earlier screen, in this process or another, left in the journal comes first:
// writes the backend has not taken yet, and issues whose answer never arrived, before any
// number is taken. A number the backend records for the issuer is another sale's; one the
// service called taken without naming its document is asked about once; the other issues are
// settled by the next issue of their number.
void TformPDV::ReviewJournal() {
    SendJournalWrites();
    ModuleState& m = moduleState();
    const IssueJournal journal;
    std::map<int, std::vector<TJournalEntry>> numbers;
    for (TJournalEntry& e : journal.Entries())
        if (!e.Authorised && !e.Cancellation && e.Tenant == m.tenant && e.IssuerCNPJ == issuer_.CorporateCode)
            numbers[e.Number].push_back(std::move(e));
    for (auto& [number, tries] : numbers) {
        // The backend records the issuer's NFC-e of that number: another sale's document holds it.
        bool unreachable = false;
        const TJournalEntry& e = tries.front();
        if (m.db && IssueJournal::Recorded(*m.db, e.Tenant,
                                           QDateTime::fromString(e.Time, Qt::ISODate).date().toString(QStringLiteral("yyyy-MM-dd")),
                                           QString(), number, {e.IssuerCNPJ, e.Sale.IssuerID}, unreachable)) {
            for (const TJournalEntry& t : tries)
                journal.Discard(t, QStringLiteral("o servidor registra a NFC-e Nº %1 do emitente").arg(number));
            continue;
        }
        const bool unnamed = std::any_of(tries.begin(), tries.end(), [](const TJournalEntry& t) { return t.TakenUnnamed; });
        if (!unnamed) {
            ui::warning(PossiblyIssuedText(number));
            continue;
        }
        if (!ConfirmNextNumber(number)) continue;
        DiscardTakenNumber(tries, number);
        settledNumber_ = std::max(settledNumber_, number);
    }
}

void TformPDV::SendJournalWrites() {
    if (moduleState().db) ::SendJournalWrites(*moduleState().db);
}

// An entry of an earlier version of the module kept only the job: the issuer and its counter are
// this screen's (the entry is of the same issuer), the customer is looked up by the CPF or CNPJ
// the job names; the salesperson and the pre-sales are not known.
TJournalSale TformPDV::SaleOfOlderEntry(const TJournalEntry& e) const {
    TJournalSale sale{issuer_.ID, counterRecordId_, 0, 0, {}};
    Json param;
    const Json* customer = parseJson(e.Param.toUtf8(), param) ? findMember(param, "customer") : nullptr;
    const Json* code = customer ? findMember(*customer, "corporateCode") : nullptr;
    if (!code || !code->is_string() || code->get<std::string>().empty() || !moduleState().db) return sale;
    TResultSet rs(moduleState().db->Get(
        FormatRoute(Routes::CustomerNFCe, {e.Tenant, QString::fromStdString(code->get<std::string>())})));
    if (rs.GetValidDataModel(QStringLiteral("customernfce")) && rs.Count() > 0)
        sale.Client = rs.FieldByName(QStringLiteral("id")).AsInteger();
    return sale;
}

// The backend already holds the NFC-e the service names: another sale recorded it.
bool TformPDV::KeyRecordedElsewhere(const TDFeBasicResponse& reply) const {
    ModuleState& m = moduleState();
    bool unreachable = false;
    return m.db && !reply.Key.isEmpty() &&
           IssueJournal::Recorded(*m.db, m.tenant, toQDateTime(Now()).date().toString(QStringLiteral("yyyy-MM-dd")),
                                  reply.Key, 0, {}, unreachable);
}

// The card vouchers print the number from the payment rows: they follow every change.
void TformPDV::NextNFCeNumber() {
    ++nfceNumber_;
    MemTable& t = *tbPagamentos;
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t[QStringLiteral("NumeroNFCE")].setInteger(nfceNumber_);
        t.post();
    }
}

void TformPDV::OfferMail(const QString& key) {
    QString address = saleCustomer_->EMail;
    if (!ui::inputQuery(QStringLiteral("Enviar NFC-e por e-mail"), QStringLiteral("e-Mail"), address)) return;
    const QString yearMonth = TFormPrincipal::DocumentYearMonth(key, Date());
    ui::showMessage(TFormPrincipal::SendMail(key, address, yearMonth.left(4).toInt(), yearMonth.mid(4).toInt()));
}

void TformPDV::PrintNFCe(const QString& key) {
    ModuleState& m = moduleState();
    const QString yearMonth = TFormPrincipal::DocumentYearMonth(key, Date());
    if (!nfceIssued_) return;
    eDisplay->setText(QStringLiteral("IMPRIMINDO NFC-e"));
    if (!QDir().mkpath(processImageDir() + QStringLiteral("TempData"))) return;
    const QString file = mapWindowsPath(processImageDir() + QStringLiteral("TempData\\nfce.xml"));
    if (!DownloadNFCeXML(DFeServiceUrl(), key, file, yearMonth, issuer_.CorporateCode)) return;
    if (PrintDANFE) PrintDANFE(file, m.nfcePrinter, m.tenant);
    // The vouchers follow only a TEF spelled exactly so, whatever case prepared it.
    if (m.tef != kIntegrado || !PrintTEFVouchers) return;
    PrintTEFVouchers(*tbPagamentos, [this](const QString& text) {
        eDisplay->setText(text);
        eDisplay->repaint();
    });
}

void TformPDV::btMailClick() {
    if (nfceIssued_) OfferMail(lastNFCeKey_);
}

void TformPDV::btPrintClick() {
    if (!nfceIssued_) {
        IssueNFCe();
        return;
    }
    // A reprint shows its progress; the authorisation stays on the display afterwards.
    const QString shown = eDisplay->text();
    try {
        PrintNFCe(lastNFCeKey_);
    } catch (...) {
        eDisplay->setText(shown);
        throw;
    }
    eDisplay->setText(shown);
}

void TformPDV::btCloseClick() {
    if (!ConfirmDroppingCardPayments()) return;
    HidePanels();
    saleOpen_ = false;
    ResetSale();
}

// ---- TEF ----------------------------------------------------------------------------------

void TformPDV::PrepareTEF() {
    ModuleState& m = moduleState();
    TEFAdapter* tef = CurrentTEFAdapter();
    if (!tef) throw Exception(QStringLiteral("TEF não inicializado."));
    tef->ServiceHost = m.hostDFe;
    tef->ServicePort = m.port;
    tef->OnResponse = [this](TEFAdapter& s, const QString& t) { DoTEFResponse(s, t); };
    tef->OnMessageOp = [this](TEFAdapter& s, const QString& t) { DoTEFMessageOp(s, t); };
    tef->OnMessageCli = [this](TEFAdapter& s, const QString& t) { DoTEFMessageCli(s, t); };
    TellFailedExchange([&] { tef->PrepareTEFConp(m.tenant); },
                       QStringLiteral("As configurações do TEF não foram obtidas do serviço"));
}

void TformPDV::DoTEFResponse(TEFAdapter&, const QString& message) { eDisplay->setText(message); }
void TformPDV::DoTEFMessageOp(TEFAdapter&, const QString& message) { eMsn->setText(message); }
void TformPDV::DoTEFMessageCli(TEFAdapter&, const QString& message) { eMsn->setText(message); }
