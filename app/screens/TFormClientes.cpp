/*
 * Finds, shows and edits one customer by CPF or CNPJ. Enter in eCPFCNPJ runs SearchCPFCNPJ, which
 * checks the number, has GetCustomer fill tbCliente and then either fills the fields from it or
 * opens them for a new customer. The global NewCustomer carries the outcome and decides whether
 * ReadFields takes an ID. GetCity keeps tbCidades and the entries of eCidade in step, and
 * ReadFields takes city, code and state from that table. All reads share one result set, so rows
 * are copied into the tables before the next request goes out.
 */
#include "app/screens/TFormClientes.h"

#include "app/backend/Customer.h"
#include "app/backend/DB.h"
#include "app/backend/Routes.h"
#include "app/screens/CustomerRecord.h"
#include "app/screens/DBGrid.h"
#include "app/screens/FormSupport.h"
#include "app/screens/SharedBackend.h"
#include "app/screens/Utils.h"
#include "platform/ui/AutoSelect.h"
#include "platform/ui/Prompter.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

bool NewCustomer = true;

namespace {
// The entries of eUF. They are matched by exact text, so a stored state spelt otherwise leaves the
// box without a selection.
const char* const kStates[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                               "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Accepts blanks around the number and raises on everything else, empty text and overflow
// included: " 42 " gives 42, while "", "4a" and "3000000000" raise EConvertError with the text as
// it was given.
int StrToInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, bool upperCase = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    if (upperCase) e->setValidator(new UpperCaseValidator(e));
    return e;
}
}  // namespace

// Builds both tables before the widgets, because gdClientes takes tbCliente when it is created.
// The dialog starts with the customer fields closed and only eCPFCNPJ open for typing; the search
// decides what opens next.
TFormClientes::TFormClientes(QWidget* parent) : QDialog(parent), customer_(std::make_shared<TCustomer>()) {
    // A new dialog counts as a creation until a hit in the NFC-e customer list sets this to false.
    NewCustomer = true;
    setObjectName(QStringLiteral("FormClientes"));
    setWindowTitle(QStringLiteral("Clientes"));
    setFixedClientSize(this, 512, 433);

    tbCliente = new MemTable(this);
    tbCliente->setObjectName(QStringLiteral("tbCliente"));
    tbCliente->addField(QStringLiteral("ID"), FieldType::Integer);
    const std::pair<const char*, int> texts[] = {{"CPFCNPJ", 18}, {"Nome", 200},    {"celular", 18}, {"email", 255},
                                                 {"Endereco", 60}, {"Numero", 10},  {"Complemento", 40},
                                                 {"Bairro", 60},  {"Cidade", 60},   {"UF", 2},       {"CEP", 9}};
    for (const auto& [name, size] : texts) tbCliente->addField(QString::fromUtf8(name), FieldType::String, size);
    tbCliente->createDataSet();

    tbCidades = new MemTable(this);
    tbCidades->setObjectName(QStringLiteral("tbCidades"));
    tbCidades->addField(QStringLiteral("UF"), FieldType::String, 2);
    tbCidades->addField(QStringLiteral("Nome"), FieldType::String, 255);
    tbCidades->addField(QStringLiteral("Codigo"), FieldType::Integer);
    tbCidades->createDataSet();

    tsCadastro = new QWidget(this);
    tsCadastro->setObjectName(QStringLiteral("tsCadastro"));
    eID = NewEdit(tsCadastro, "eID");
    eID->setReadOnly(true);
    eCPFCNPJ = NewEdit(tsCadastro, "eCPFCNPJ");
    // 18 characters hold a CNPJ with its punctuation: 14 digits, two dots, a slash and a hyphen.
    // The search strips the punctuation again.
    eCPFCNPJ->setMaxLength(18);
    eTelefone = NewEdit(tsCadastro, "eTelefone");
    eNome = NewEdit(tsCadastro, "eNome", true);
    eEmail = NewEdit(tsCadastro, "eEmail");
    eEndereco = NewEdit(tsCadastro, "eEndereco", true);
    eNumero = NewEdit(tsCadastro, "eNumero", true);
    eComplemento = NewEdit(tsCadastro, "eComplemento", true);
    eBairro = NewEdit(tsCadastro, "eBairro", true);
    eCEP = NewEdit(tsCadastro, "eCEP");
    eUF = new QComboBox(tsCadastro);
    eUF->setObjectName(QStringLiteral("eUF"));
    for (const char* uf : kStates) eUF->addItem(QString::fromUtf8(uf));
    eUF->setCurrentIndex(-1);
    eCidade = new QComboBox(tsCadastro);
    eCidade->setObjectName(QStringLiteral("eCidade"));
    btEditar = new QPushButton(QStringLiteral("Editar"), tsCadastro);
    btEditar->setObjectName(QStringLiteral("btEditar"));
    // Buttons in a QDialog are auto-default, so without this an Enter typed in a field could press
    // "Editar".
    btEditar->setAutoDefault(false);
    btEditar->hide();

    auto* grid = new QGridLayout(tsCadastro);
    // Each form row takes two grid rows, the label at r * 2 and the control below it; the span
    // widens the control only. Form row 5 thus lies in grid rows 10 and 11, which is why btEditar
    // goes into row 12.
    auto row = [&](int r, int c, const QString& label, QWidget* w, int span = 1) {
        auto* l = new QLabel(label, tsCadastro);
        l->setBuddy(w);
        grid->addWidget(l, r * 2, c);
        grid->addWidget(w, r * 2 + 1, c, 1, span);
    };
    row(0, 0, QStringLiteral("ID"), eID);
    row(0, 1, QStringLiteral("CPF/CNPJ"), eCPFCNPJ);
    row(0, 2, QStringLiteral("Telefone"), eTelefone);
    row(1, 0, QStringLiteral("Nome"), eNome, 3);
    row(2, 0, QStringLiteral("e-Mail"), eEmail, 3);
    row(3, 0, QStringLiteral("Endereço"), eEndereco, 2);
    row(3, 2, QStringLiteral("Número"), eNumero);
    row(4, 0, QStringLiteral("Complemento"), eComplemento);
    row(4, 1, QStringLiteral("Bairro"), eBairro, 2);
    row(5, 0, QStringLiteral("CEP"), eCEP);
    row(5, 1, QStringLiteral("UF"), eUF);
    row(5, 2, QStringLiteral("Cidade"), eCidade);
    grid->addWidget(btEditar, 12, 2);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(tsCadastro, QStringLiteral("Cadastro"));

    tsDefault = new QWidget(this);
    tsDefault->setObjectName(QStringLiteral("tsDefault"));
    eLocalizar = NewEdit(tsDefault, "eLocalizar");
    auto* choice = new QGroupBox(tsDefault);
    rbID = new QRadioButton(QStringLiteral("ID"), choice);
    rbCPF = new QRadioButton(QStringLiteral("CPF"), choice);
    rbNome = new QRadioButton(QStringLiteral("NOME"), choice);
    auto* choices = new QHBoxLayout(choice);
    for (QRadioButton* r : {rbID, rbCPF, rbNome}) choices->addWidget(r);
    btLocalizar = new QPushButton(QStringLiteral("Localizar"), tsDefault);
    btLocalizar->setObjectName(QStringLiteral("btLocalizar"));
    btLocalizar->setAutoDefault(false);
    gdClientes = new DBGrid(tbCliente, tsDefault);
    gdClientes->setObjectName(QStringLiteral("gdClientes"));
    auto* search = new QHBoxLayout;
    search->addWidget(eLocalizar, 1);
    search->addWidget(choice);
    search->addWidget(btLocalizar);
    auto* defaultPage = new QVBoxLayout(tsDefault);
    defaultPage->addLayout(search);
    defaultPage->addWidget(gdClientes, 1);
    PageControl1->addTab(tsDefault, QStringLiteral("Default"));
    PageControl1->setTabVisible(1, false);

    btOK = NewResultButton(this, "btOK", QStringLiteral("OK"), QDialog::Accepted);
    btCancelar = NewResultButton(this, "btCancelar", QStringLiteral("Cancelar"), QDialog::Rejected);
    connect(btEditar, &QPushButton::clicked, this, [this] { ui::guarded([this] { btEditarClick(); }); });

    auto* all = new QVBoxLayout(this);
    all->addWidget(PageControl1);
    all->addLayout(ButtonRow({btOK, btCancelar}));

    eID->setEnabled(false);
    OpenFields(false);
    // The city list follows the focus leaving eUF, not a change of its index, so SearchCPFCNPJ can
    // set the state from code without causing a second read of the cities.
    eUF->installEventFilter(this);

    // Enter starts the search only while eCPFCNPJ has the focus; false leaves the key to the
    // control that has it.
    installKeyPreview(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == eCPFCNPJ) {
            ui::guarded([this] { SearchCPFCNPJ(); });
            return true;
        }
        return false;
    });
    ui::autoSelectEdits(this);
    centerOnScreen(this);
}

TFormClientes::~TFormClientes() = default;

void TFormClientes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    eCPFCNPJ->setFocus();
}

// Hands every event on to the base class, so eUF still handles its own loss of focus after the
// cities have been brought up to date.
bool TFormClientes::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the control, not opening its list or switching windows.
    if (watched == eUF && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            ui::guarded([this] { eUFExit(); });
    }
    return QDialog::eventFilter(watched, event);
}

// Ends in one of four ways: an invalid number changes nothing, a failed read leaves the fields
// empty and closed, no row opens them for typing, and a row fills them and leaves them closed
// until "Editar" is pressed.
void TFormClientes::SearchCPFCNPJ() {
    const QString digits = OnlyDigits(eCPFCNPJ->text());
    // The count of digits picks the check: 11 go to the CPF check, 14 to the CNPJ check. Any other
    // count, such as 12, is refused without either being called.
    const bool valid = (digits.size() == 11 && IsValidCPF(digits)) || (digits.size() == 14 && IsValidCNPJ(digits));
    if (!valid) {
        ui::showMessage(QStringLiteral("CPF/CNPJ INVÁLIDO"));
        eCPFCNPJ->selectAll();
        return;
    }
    // Kept because LimparCampos below also clears eCPFCNPJ; the failure branch puts the text back
    // as it was typed.
    const QString typed = eCPFCNPJ->text();
    tbCliente->emptyDataSet();
    const bool searched = GetCustomer(*tbCliente, digits);
    LimparCampos();
    if (!searched) {
        // Not read is not found: nothing opens for a new customer; the number waits to be sent again.
        eCPFCNPJ->setText(typed);
        eCPFCNPJ->selectAll();
        OpenFields(false);
        btEditar->hide();
        return;
    }
    // Also reached when a reply was read but does not hold the expected data model, since
    // GetCustomer then returns true with an empty table.
    if (tbCliente->isEmpty()) {
        eCPFCNPJ->setText(digits);
        OpenFields(true);
        // Must follow OpenFields(true): a disabled control cannot take the focus.
        eTelefone->setFocus();
        btEditar->hide();
        return;
    }
    MemTable& t = *tbCliente;
    eCPFCNPJ->setText(t[QStringLiteral("CPFCNPJ")].asString());
    eID->setText(t[QStringLiteral("ID")].asString());
    eTelefone->setText(t[QStringLiteral("celular")].asString());
    eNome->setText(t[QStringLiteral("Nome")].asString());
    eEndereco->setText(t[QStringLiteral("Endereco")].asString());
    eNumero->setText(t[QStringLiteral("Numero")].asString());
    eComplemento->setText(t[QStringLiteral("Complemento")].asString());
    eBairro->setText(t[QStringLiteral("Bairro")].asString());
    const QString uf = t[QStringLiteral("UF")].asString();
    eUF->setCurrentIndex(eUF->findText(uf));
    // Has to run before the city is selected, since it clears eCidade and refills it with the
    // names of this state. The customer's values are not lost by this read, because they come from
    // tbCliente and not from the shared result set. A city missing from the list gives index -1,
    // no selection.
    GetCity(*tbCidades, uf);
    eCidade->setCurrentIndex(eCidade->findText(t[QStringLiteral("Cidade")].asString()));
    eCEP->setText(t[QStringLiteral("CEP")].asString());
    eEmail->setText(t[QStringLiteral("email")].asString());
    btEditar->show();
    OpenFields(false);
}

// Reads the cities again when none is chosen or when the chosen one belongs to another state. With
// a city of SP chosen, a change to RJ reloads the list and drops the choice; leaving the box on SP
// keeps it. The locate also moves tbCidades to the city's row, which is the row the UF is then
// read from.
void TFormClientes::eUFExit() {
    const QString uf = eUF->currentText();
    if (eCidade->currentIndex() < 0) {
        GetCity(*tbCidades, uf);
    } else if (tbCidades->locate(QStringLiteral("Nome"), eCidade->currentText()) &&
               tbCidades->field(QStringLiteral("UF")).asString() != uf) {
        GetCity(*tbCidades, uf);
    }
}

// The caption is the state of the button: "Editar" opens the fields, any other caption saves. If
// ReadFields raises, the lines after it are skipped, so the fields stay open and the caption stays
// "Salvar".
void TFormClientes::btEditarClick() {
    if (btEditar->text() == QLatin1String("Editar")) {
        OpenFields(true);
        btEditar->setText(QStringLiteral("Salvar"));
        eTelefone->setFocus();
        return;
    }
    ReadFields(*customer_);
    if (PatchCustomer(*customer_)) ui::showMessage(QStringLiteral("CADASTRADO ALTERADO COM SUCESSO!"));
    OpenFields(false);
    btEditar->setText(QStringLiteral("Editar"));
}

// Asks the NFC-e list first and the legacy list only when the first answered with no rows. Both
// replies pass through the same result set, so `rs` holds whichever list was read last.
bool TFormClientes::GetCustomer(MemTable& FDataSet, const QString& FCorporateCode) {
    TResultSet& rs = SharedResultSet();
    // Rows of the legacy list are copied without their id, which belongs to that list and not to
    // the NFC-e one; NewCustomer is then true, so ReadFields does not ask for an ID.
    auto copyRows = [&](bool withId) {
        rs.First();
        while (!rs.Eof()) {
            auto text = [&](const char* name) { return rs.FieldByName(QString::fromUtf8(name)).AsString(); };
            FDataSet.append();
            if (withId) FDataSet[QStringLiteral("ID")].setInteger(rs.FieldByName(QStringLiteral("id")).AsInteger());
            FDataSet[QStringLiteral("CPFCNPJ")].setString(text("cpfcnpj"));
            FDataSet[QStringLiteral("Nome")].setString(text("name"));
            FDataSet[QStringLiteral("celular")].setString(text("phone"));
            FDataSet[QStringLiteral("email")].setString(text("email"));
            FDataSet[QStringLiteral("Endereco")].setString(text("street"));
            FDataSet[QStringLiteral("Numero")].setString(text("number"));
            FDataSet[QStringLiteral("Complemento")].setString(text("complement"));
            FDataSet[QStringLiteral("Bairro")].setString(text("neighborhood"));
            FDataSet[QStringLiteral("Cidade")].setString(text("city"));
            FDataSet[QStringLiteral("UF")].setString(text("state"));
            FDataSet[QStringLiteral("CEP")].setString(text("zipCode"));
            FDataSet.post();
            rs.Next();
        }
    };

    const bool loaded = LoadList(FormatRoute(Routes::CustomerNFCe, {Tenant(), FCorporateCode}));
    MemTableUpdate update(FDataSet);
    // Emptied also when the read failed, so that an earlier customer's row is never taken for the
    // one searched.
    FDataSet.emptyDataSet();
    if (!loaded) return false;
    if (!rs.GetValidDataModel(QStringLiteral("customernfce"))) return true;
    if (rs.Count() > 0) {
        copyRows(true);
        NewCustomer = false;
        return true;
    }
    if (!LoadList(FormatRoute(Routes::Customer, {Tenant(), FCorporateCode}))) return false;
    FDataSet.emptyDataSet();
    if (!rs.GetValidDataModel(QStringLiteral("customer"))) return true;
    copyRows(false);
    NewCustomer = true;
    return true;
}

// Leaves FCustomer untouched when the list was read but does not know the number; the caller gets
// no signal of that. Of several rows only the first is used.
void TFormClientes::GetCustomer(TCustomer& FCustomer, const QString& FCorporateCode) {
    TResultSet& rs = SharedResultSet();
    ReadRecords(FormatRoute(Routes::CustomerNFCe, {Tenant(), FCorporateCode}),
                QStringLiteral("os dados do cliente não foram carregados"));
    if (!rs.GetValidDataModel(QStringLiteral("customernfce")) || rs.Count() == 0) return;
    rs.First();
    CopyCustomerRecord(rs, FCustomer, {.id = true, .ie = "ie", .cityCode = true, .zip = CustomerCopy::Zip::WhenPositive});
}

// Clears and refills the table and eCidade from the same rows, so each name on offer has a row
// with its code and state. The names go into eCidade whichever table is passed in. After a failed
// read both are empty.
void TFormClientes::GetCity(MemTable& FDataSet, const QString& FState) {
    TResultSet& rs = SharedResultSet();
    const bool loaded = LoadList(FormatRoute(Routes::City, {Tenant(), FState}));
    MemTableUpdate update(FDataSet);
    // The cities held are another state's, also when these could not be read.
    FDataSet.emptyDataSet();
    eCidade->clear();
    if (!loaded || !rs.GetValidDataModel(QStringLiteral("city"))) return;
    rs.First();
    while (!rs.Eof()) {
        const QString name = rs.FieldByName(QStringLiteral("name")).AsString();
        FDataSet.append();
        FDataSet[QStringLiteral("Codigo")].setInteger(rs.FieldByName(QStringLiteral("id")).AsInteger());
        FDataSet[QStringLiteral("Nome")].setString(name);
        FDataSet[QStringLiteral("UF")].setString(rs.FieldByName(QStringLiteral("uf")).AsString());
        FDataSet.post();
        eCidade->addItem(name);
        rs.Next();
    }
    // A drop-down list starts without a selection.
    eCidade->setCurrentIndex(-1);
}

// Telephone, CEP and CPF/CNPJ are reduced to their digits, so a CEP shown as 01310-100 is stored
// as 01310100. The ID is converted first: if it raises, FCustomer has not been changed yet.
void TFormClientes::ReadFields(TCustomer& FCustomer) {
    if (!NewCustomer) FCustomer.ID = StrToInt(eID->text());
    FCustomer.CPFCNPJ = OnlyDigits(eCPFCNPJ->text());
    FCustomer.Name = eNome->text();
    FCustomer.EMail = eEmail->text();
    FCustomer.Phone = OnlyDigits(eTelefone->text());
    FCustomer.Street = eEndereco->text();
    FCustomer.Number = eNumero->text();
    FCustomer.Complement = eComplemento->text();
    FCustomer.Neighborhood = eBairro->text();
    FCustomer.ZipCode = OnlyDigits(eCEP->text());
    // The state comes with the city's row, not from eUF.
    if (tbCidades->locate(QStringLiteral("Nome"), eCidade->currentText())) {
        FCustomer.City = tbCidades->field(QStringLiteral("Nome")).asString();
        FCustomer.CityCode = tbCidades->field(QStringLiteral("Codigo")).asInteger();
        FCustomer.State = tbCidades->field(QStringLiteral("UF")).asString();
    }
}

// The request holds the address of FCustomer, so the object must live until Post returns. No reply
// at all counts as failure, as does a reply without Success.
bool TFormClientes::PostCustomer(TCustomer& FCustomer) {
    TRequest request;
    request.Message = QStringLiteral("Gravando Novo Cliente");
    request.Data = {&FCustomer};
    const auto reply =
        SharedDB().Post(FormatRoute(Routes::PostModel, {Tenant(), "customernfce"}), request, {QStringLiteral("id")});
    return reply && reply->Success;
}

// The route names the record by FCustomer.ID, so the ID must be filled in before the call;
// ReadFields does that only while NewCustomer is false.
bool TFormClientes::PatchCustomer(TCustomer& FCustomer) {
    TRequest request;
    request.Message = QStringLiteral("Editando Cliente");
    request.Data = {&FCustomer};
    const auto reply = SharedDB().Patch(FormatRoute(Routes::PatchModel, {Tenant(), "customernfce", FCustomer.ID}),
                                        request, {QStringLiteral("id"), QStringLiteral("cpfcnpj")});
    return reply && reply->Success;
}

// Clears the number too, so a caller that still needs it must put it back. eCidade loses its
// entries and not just its selection, while tbCidades keeps its rows until the next GetCity.
void TFormClientes::LimparCampos() {
    for (QLineEdit* e : {eID, eTelefone, eNome, eEndereco, eNumero, eComplemento, eBairro, eCEP, eEmail}) e->clear();
    eUF->setCurrentIndex(-1);
    eCidade->clear();
    eCPFCNPJ->clear();
    eCPFCNPJ->setFocus();
}

// eID and eCPFCNPJ are left out: the ID stays disabled from the constructor on, and the number
// stays open so that another customer can be searched at any time.
void TFormClientes::OpenFields(bool Flag) {
    for (QWidget* w : std::initializer_list<QWidget*>{eTelefone, eNome, eEndereco, eNumero, eComplemento, eBairro, eCEP,
                                                      eEmail, eUF, eCidade})
        w->setEnabled(Flag);
}
