/*
 * Builds and drives the main NFC-e window: issuer and seller combos, a date range with filters, a
 * grid over the in-memory table tbNFCe, and the menu actions on its current row. GetNFCe fills the
 * table from the backend and ApplyFilter narrows what it shows without another request, so the two
 * can run independently. PopulateIssuer, GetSalers and GetNFCe all read the result set of the
 * shared ModuleState, each consuming it before anything else loads it. The row actions take the
 * key, status and date from the table's cursor, so code that moves the cursor has to put it back.
 * Handlers run inside ui::guarded, because an exception must not travel through Qt's event
 * delivery.
 */
#include "app/screens/TFormPrincipal.h"

#include "app/backend/Downloads.h"
#include "app/backend/NFCe.h"
#include "app/backend/Request.h"
#include "app/backend/Routes.h"
#include "app/plugin/module/Config.h"
#include "app/plugin/module/HandShake.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/DBGrid.h"
#include "app/screens/DFeJobs.h"
#include "app/screens/IssueJournal.h"
#include "app/screens/IssueRules.h"
#include "app/screens/FormSupport.h"
#include "app/screens/ScreenLinks.h"
#include "app/screens/SharedBackend.h"
#include "app/screens/Utils.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/http/HttpClient.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"
#include "platform/process/Process.h"
#include "platform/ui/AutoSelect.h"
#include "platform/ui/Prompter.h"
#include "printing/report/Report.h"
#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportProgressWindow.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The status texts are compared exactly as the backend sends them, both when GetNFCe adds up the
// totals and inside the filter expression.
const QString kAutorizado = QStringLiteral("AUTORIZADO");
const QString kCancelado = QStringLiteral("CANCELADO");
const QString kDenegado = QStringLiteral("DENEGADO");
// ApplyFilter recognises this combo entry by its text, not by its position.
const QString kTodos = QStringLiteral("TODOS");
const QString kTotalMask = QStringLiteral("R$ ###,##0.00");
const QString kValorMask = QStringLiteral("###,###,##0.00");
const QString kCpfMask = QStringLiteral("000.000.000-00");

// An edit mask that keeps only the typed characters ("...;0;_"), as a grid shows a stored value:
// the characters fill the mask's places from the left; literals follow only while characters do.
QString applyEditMask(const QString& mask, const QString& value) {
    // With the mask 000.000.000-00, "12345678901" becomes "123.456.789-01" and "1234" becomes
    // "123.4".
    QString out;
    qsizetype next = 0;
    for (QChar m : mask) {
        // Leaving before the literal is added keeps a dangling one off the end: "123" stays "123"
        // and not "123.".
        if (next >= value.size()) break;
        out += m == u'0' ? value[next++] : m;
    }
    // Characters beyond the mask's places are appended unformatted, so a value that is too long is
    // still shown whole.
    return out + value.mid(next);
}

// A value in single quotes, quotes inside doubled: the filter reads it back as one text.
QString quoted(const QString& value) {
    // D'Avila becomes 'D''Avila'. The copy is needed because replace() changes the string it is
    // called on.
    return u'\'' + QString(value).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
}

}  // namespace

// A replaceable function pointer through which Abrir1Click opens its file. By default it hands the
// path to the platform's opener, and the result comes back through the reply callback.
void (*TFormPrincipal::OpenDocument)(const QString&, QObject*, process::OpenReply) =
    [](const QString& path, QObject* context, process::OpenReply reply) {
        process::openDocument(path, context, std::move(reply));
    };

// Builds the widgets, then the table, the grid on it, the menu actions and finally the signal
// connections. Nothing is requested from the backend here: the combos and the list stay empty
// until PopulateIssuer, GetSalers and GetNFCe are called.
TFormPrincipal::TFormPrincipal(QWidget* parent) : QWidget(parent), frxReport1(std::make_unique<Report>()) {
    setObjectName(QStringLiteral("FormPrincipal"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    // Header.
    eEmitente = named(new QComboBox, "eEmitente");
    eEmitente->setMinimumWidth(360);
    btPDV = named(new QPushButton(QStringLiteral("PDV")), "btPDV");
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Emitente:")));
    header->addWidget(eEmitente);
    header->addWidget(btPDV);
    header->addStretch();

    // Filter group.
    eDe = named(new QDateEdit, "eDe");
    eAte = named(new QDateEdit, "eAte");
    for (QDateEdit* d : {eDe, eAte}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // The filter lets the form hook the calendar popup the first time the field is entered,
        // clicked or typed in.
        d->installEventFilter(this);
    }
    eAutorizadas = named(new QCheckBox(QStringLiteral("Autorizadas")), "eAutorizadas");
    eCanceladas = named(new QCheckBox(QStringLiteral("Canceladas")), "eCanceladas");
    eAutorizadas->setChecked(true);
    eCanceladas->setChecked(true);
    lCliente = named(new QLineEdit, "lCliente");
    btCliente = named(new QPushButton(QStringLiteral("...")), "btCliente");
    eVendedor = named(new QComboBox, "eVendedor");
    eVendedor->setMinimumWidth(200);
    btConsultar = named(new QPushButton(QStringLiteral("Consultar")), "btConsultar");
    btNFCe = named(new QToolButton, "btNFCe");
    btNFCe->setText(QStringLiteral("NFC-e"));

    auto* filterBox = new QGroupBox;
    auto* filter = new QGridLayout(filterBox);
    filter->addWidget(new QLabel(QStringLiteral("De:")), 0, 0);
    filter->addWidget(eDe, 0, 1);
    filter->addWidget(new QLabel(QStringLiteral("Até:")), 0, 2);
    filter->addWidget(eAte, 0, 3);
    filter->addWidget(eAutorizadas, 0, 4);
    filter->addWidget(eCanceladas, 0, 5);
    filter->addWidget(new QLabel(QStringLiteral("Cliente:")), 1, 0);
    auto* cliente = new QHBoxLayout;
    cliente->setSpacing(0);
    cliente->addWidget(lCliente);
    cliente->addWidget(btCliente);
    filter->addLayout(cliente, 1, 1, 1, 3);
    btCliente->setFixedHeight(lCliente->sizeHint().height());
    filter->addWidget(new QLabel(QStringLiteral("Vendedor:")), 1, 4);
    filter->addWidget(eVendedor, 1, 5);
    filter->addWidget(btConsultar, 0, 6);
    filter->addWidget(btNFCe, 1, 6);
    filter->setColumnStretch(7, 1);

    // The list.
    CreateTable();
    // The grid is constructed on tbNFCe, so CreateTable has to run before this.
    eGrade = named(new DBGrid(tbNFCe), "eGrade");
    gradeModel = eGrade->gridModel();
    // The first list names table fields and the second their captions, paired by position; a
    // column added to one needs its partner at the same place in the other.
    eGrade->setColumns({QStringLiteral("Numero"), QStringLiteral("Data"), QStringLiteral("Vendedor"),
                        QStringLiteral("CPF"), QStringLiteral("Cliente"), QStringLiteral("Valor"),
                        QStringLiteral("Status"), QStringLiteral("clmtoMotivo"), QStringLiteral("Chave")},
                       {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Vendedor"),
                        QStringLiteral("CPF"), QStringLiteral("Cliente"), QStringLiteral("Valor"),
                        QStringLiteral("Status"), QStringLiteral("Motivo do Cancelamento"), QStringLiteral("Chave")});
    // An edit mask on a field acts only as a switch here: its value is always laid out with
    // kCpfMask. CPF is the one field that has a mask, and giving one to another field would show
    // that field as a CPF too.
    gradeModel->setFormatter([](const FieldDef& def, const QVariant& v) -> QString {
        if (!def.editMask.isEmpty() && v.isValid()) return applyEditMask(kCpfMask, v.toString());
        return DisplayText(def, v);
    });
    eGrade->horizontalHeader()->setSectionsClickable(true);
    eGrade->setContextMenuPolicy(Qt::CustomContextMenu);
    eGrade->installEventFilter(this);
    connect(eGrade->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { gradeModel->sort(column); });
    // No guard is needed around this call, since Abrir1Click has its own.
    connect(eGrade, &QAbstractItemView::doubleClicked, this, [this] { Abrir1Click(); });

    auto* tabs = named(new QTabWidget, "PageControl1");
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(filterBox);
    pageLayout->addWidget(eGrade, 1);
    tabs->addTab(page, QStringLiteral("NFC-e"));

    // Footer.
    eQtd = named(new QLabel, "eQtd");
    lAut = named(new QLabel, "lAut");
    lCan = named(new QLabel, "lCan");
    lDen = named(new QLabel, "lDen");
    auto* footer = new QHBoxLayout;
    footer->addWidget(eQtd);
    footer->addStretch();
    footer->addWidget(new QLabel(QStringLiteral("Autorizadas:")));
    footer->addWidget(lAut);
    footer->addWidget(new QLabel(QStringLiteral("Canceladas")));
    footer->addWidget(lCan);
    footer->addWidget(new QLabel(QStringLiteral("Denegadas:")));
    footer->addWidget(lDen);

    auto* all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(tabs, 1);
    all->addLayout(footer);

    // The list menu's items; the menu itself is made when first shown.
    auto item = [this](const QString& caption, const char* name, void (TFormPrincipal::*handler)()) {
        // The actions belong to the form and not to the menu, so they exist before NFCeMenu builds
        // it. They connect straight to handlers that guard themselves.
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    Abrir1 = item(QStringLiteral("Abrir"), "Abrir1", &TFormPrincipal::Abrir1Click);
    Enviar1 = item(QStringLiteral("Enviar"), "Enviar1", &TFormPrincipal::Enviar1Click);
    Cancelar1 = item(QStringLiteral("Cancelar"), "Cancelar1", &TFormPrincipal::Cancelar1Click);
    Imprimir1 = item(QStringLiteral("Imprimir"), "Imprimir1", &TFormPrincipal::Imprimir1Click);
    StatusdoServico1 = item(QStringLiteral("Status do Serviço"), "StatusdoServico1", &TFormPrincipal::StatusdoServico1Click);
    Configuraes1 = item(QStringLiteral("Configurações"), "Configuraes1", &TFormPrincipal::Configuraes1Click);
    Relatorio1 = item(QStringLiteral("Relatório"), "Relatorio1", &TFormPrincipal::Relatorio1Click);
    // In this mode the arrow opens the menu attached to the button, while the button's body emits
    // clicked, which is connected below to show the same menu.
    btNFCe->setPopupMode(QToolButton::MenuButtonPopup);
    btNFCe->installEventFilter(this);
    connect(btNFCe, &QToolButton::clicked, this, [this] { NFCeMenu()->popup(btNFCe->mapToGlobal(QPoint(0, btNFCe->height()))); });
    connect(eGrade, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { NFCeMenu()->popup(eGrade->viewport()->mapToGlobal(p)); });

    // The events of the filter.
    connect(btPDV, &QPushButton::clicked, this, [this] { ui::guarded([this] { btPDVClick(); }); });
    connect(btConsultar, &QPushButton::clicked, this, [this] { ui::guarded([this] { btConsultarClick(); }); });
    connect(btCliente, &QPushButton::clicked, this, [this] { ui::guarded([this] { btClienteClick(); }); });
    // clicked and activated report only what the operator does. Setting a box or the combo's index
    // from code therefore does not run the filter.
    connect(eAutorizadas, &QCheckBox::clicked, this, [this] { ui::guarded([this] { ApplyFilter(); }); });
    connect(eCanceladas, &QCheckBox::clicked, this, [this] { ui::guarded([this] { ApplyFilter(); }); });
    connect(eVendedor, &QComboBox::activated, this, [this] { ui::guarded([this] { ApplyFilter(); }); });
    connect(lCliente, &QLineEdit::returnPressed, this, [this] { ui::guarded([this] { ApplyFilter(); }); });
    eVendedor->installEventFilter(this);

    frxReport1->loadFromFile(QStringLiteral(":/screens/FormPrincipal.frxReport1.fr3"));
    frxReport1->addDataset(QStringLiteral("frxDBDataset1"), tbNFCe);
    ui::autoSelectEdits(this);

    // With a host, the form takes its size now and follows later resizes through eventFilter;
    // without one, the geometry is left alone.
    if (parent) {
        // Borderless and maximised inside the host's window.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

// Defined here because destroying frxReport1, a unique_ptr, needs the complete Report type.
TFormPrincipal::~TFormPrincipal() = default;

// Declares the fields, their formats and the two indexes, and only then creates the data set.
// GetNFCe, the grid columns, the filter and the report refer to the fields by these names, so a
// rename has to reach all of them.
void TFormPrincipal::CreateTable() {
    tbNFCe = new MemTable(this);
    tbNFCe->setObjectName(QStringLiteral("tbNFCe"));
    tbNFCe->addField(QStringLiteral("ID"), FieldType::Integer);
    tbNFCe->addField(QStringLiteral("Numero"), FieldType::Integer);
    tbNFCe->addField(QStringLiteral("Chave"), FieldType::String, 44);
    tbNFCe->addField(QStringLiteral("Operacao"), FieldType::String, 1);
    tbNFCe->addField(QStringLiteral("Data"), FieldType::Date);
    tbNFCe->addField(QStringLiteral("Valor"), FieldType::Float);
    tbNFCe->addField(QStringLiteral("Status"), FieldType::String, 255);
    tbNFCe->addField(QStringLiteral("Caixa"), FieldType::String, 50);
    tbNFCe->addField(QStringLiteral("Cliente"), FieldType::String, 100);
    tbNFCe->addField(QStringLiteral("CPF"), FieldType::String, 11);
    tbNFCe->addField(QStringLiteral("Vendedor"), FieldType::String, 100);
    tbNFCe->addField(QStringLiteral("Protocolo"), FieldType::String, 15);
    tbNFCe->addField(QStringLiteral("clmtoMotivo"), FieldType::String, 255);
    tbNFCe->fieldDef(tbNFCe->fieldIndex(QStringLiteral("Valor"))).displayFormat = kValorMask;
    // The stored CPF keeps its bare characters and the punctuation is added only on display. The
    // filter compares the stored form, so "12345678901" matches where "123.456.789-01" would not.
    tbNFCe->fieldDef(tbNFCe->fieldIndex(QStringLiteral("CPF"))).editMask = QStringLiteral("000.000.000-00;0;_");
    tbNFCe->addIndex(QStringLiteral("Sequencia"), QStringLiteral("ID"));
    // PrepareReport switches to this order for the time the report is being read; the list itself
    // opens in ID order.
    tbNFCe->addIndex(QStringLiteral("Relat"), QStringLiteral("Status;Caixa;Vendedor;Cliente;Data"));
    tbNFCe->createDataSet();
    tbNFCe->setIndexName(QStringLiteral("Sequencia"));
}

// Makes the menu on the first call and returns the same one afterwards. Attaching it to btNFCe
// here gives the button's arrow and the grid's context menu one shared object.
QMenu* TFormPrincipal::NFCeMenu() {
    if (!pmNFCE) {
        pmNFCE = new QMenu(this);
        pmNFCE->setObjectName(QStringLiteral("pmNFCE"));
        pmNFCE->addActions({Abrir1, Enviar1, Cancelar1, Imprimir1, StatusdoServico1});
        pmNFCE->addSeparator();
        pmNFCE->addActions({Configuraes1, Relatorio1});
        btNFCe->setMenu(pmNFCE);
    }
    return pmNFCE;
}

// Serves several watched objects at once: the host window, the date fields and their calendar
// popups, the NFC-e button, the grid and the seller combo. Only Enter on the combo or the grid is
// consumed; everything else goes on to its target.
bool TFormPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    const QEvent::Type type = event->type();
    // Popups are made on first use, so that the window alone is all CallProc adds.
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Enter) {
        // The filter runs before the button sees the event, so the menu is already attached when
        // the press that should open it arrives.
        if (watched == btNFCe) NFCeMenu();
        // insert().second is true only the first time a popup is seen, so each calendar window is
        // registered once. The set also tells the Hide branch below which windows are calendars.
        for (QDateEdit* d : {eDe, eAte})
            if (watched == d && calendarsWatched_.insert(d->calendarWidget()->window()).second)
                d->calendarWidget()->window()->installEventFilter(this);
    }
    // A watched object that is not a widget casts to null, which is not in the set. The popup
    // hides whether a day was chosen or not, so both cases reach eDataCloseUp.
    if (type == QEvent::Hide && calendarsWatched_.count(qobject_cast<QWidget*>(watched)))
        ui::guarded([this] { eDataCloseUp(); });
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter applies the filter at once, and returning true keeps the key from the combo's
            // own handling.
            if (watched == eVendedor) {
                ui::guarded([this] { ApplyFilter(); });
                return true;
            }
            if (watched == eGrade) {
                Abrir1Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The leading :: selects the free function; without it the method would call itself.
void TFormPrincipal::GetConfig() { ::GetConfig(); }

// Reloads the issuers and selects the first. The objects are owned by issuers_ while the combo
// holds only their addresses, so the two lists must be filled and cleared together. An unusable
// reply is told to the operator and leaves the former list in place.
void TFormPrincipal::PopulateIssuer() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    rs.LoadData(m.db->Get(FormatRoute(Routes::ViewIssuer, {m.tenant})));
    if (!rs.GetValidDataModel(QStringLiteral("viewissuer"))) {
        ui::showMessage(QStringLiteral("Ocorreu um erro ao consultar os dados do emitente. Feche o módulo e abra "
                                       "novamente.\rCaso o erro persista, entrar em contato com o suporte técnico."));
        return;
    }
    // The combo is emptied first, so that none of its entries points to an issuer already
    // destroyed.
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
        // Stored as void*, which CurrentIssuer casts back to TDFeIssuer. Moving the unique_ptr
        // into the vector next changes the owner and not the address, so the pointer stays valid.
        eEmitente->addItem(issuer->Name, QVariant::fromValue(static_cast<void*>(issuer.get())));
        issuers_.push_back(std::move(issuer));
        rs.Next();
    }
    // With no issuer the index is -1 and CurrentIssuer returns null, a case its callers handle.
    eEmitente->setCurrentIndex(eEmitente->count() > 0 ? 0 : -1);
}

// Reloads the seller combo with an entry for all sellers at the top. The old list is cleared only
// after both checks have passed, so a failed read changes nothing. As with the issuers, salers_
// owns the objects whose addresses the combo carries.
void TFormPrincipal::GetSalers() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    if (!LoadList(FormatRoute(Routes::Salers, {m.tenant}))) return;
    if (!rs.GetValidDataModel(QStringLiteral("salers"))) return;
    eVendedor->clear();
    salers_.clear();
    eVendedor->addItem(kTodos);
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
    // Selecting from code does not emit activated, so the filter in force is not rebuilt here.
    eVendedor->setCurrentIndex(0);
}

// Replaces the table's rows with the NFC-e of the chosen range and writes the footer totals. When
// the list cannot be loaded it returns before touching either, leaving rows and totals of the
// previous range consistent with each other.
void TFormPrincipal::GetNFCe() {
    ModuleState& m = moduleState();
    TResultSet& rs = *m.resultSet;
    // The route takes its dates in this fixed form, independent of the dd/MM/yyyy shown in the
    // fields: 5 March 2024 is sent as 2024-03-05.
    const QString format = QStringLiteral("yyyy-MM-dd");
    if (!LoadList(FormatRoute(Routes::ViewNFCe, {m.tenant, eDe->date().toString(format), eAte->date().toString(format)}),
                  ListSize::DateRange))
        return;

    MemTableUpdate update(*tbNFCe);  // the grid takes the whole list at once
    tbNFCe->emptyDataSet();
    double aut = 0, can = 0, den = 0;
    rs.First();
    while (!rs.Eof()) {
        auto text = [&](const char* name) { return rs.FieldByName(QLatin1String(name)).AsString(); };
        tbNFCe->append();
        tbNFCe->field(QStringLiteral("ID")).setInteger(rs.FieldByName(QStringLiteral("id")).AsInteger());
        tbNFCe->field(QStringLiteral("Numero")).setInteger(rs.FieldByName(QStringLiteral("number")).AsInteger());
        tbNFCe->field(QStringLiteral("Chave")).setString(text("key"));
        tbNFCe->field(QStringLiteral("Operacao")).setString(text("operation"));
        tbNFCe->field(QStringLiteral("Data")).setDateTime(DateOf(rs.FieldByName(QStringLiteral("date")).AsDate()));
        const double value = rs.FieldByName(QStringLiteral("value")).AsFloat();
        tbNFCe->field(QStringLiteral("Valor")).setFloat(value);
        const QString status = text("status");
        tbNFCe->field(QStringLiteral("Status")).setString(status);
        tbNFCe->field(QStringLiteral("Caixa")).setString(text("cashier"));
        tbNFCe->field(QStringLiteral("Cliente")).setString(text("client"));
        tbNFCe->field(QStringLiteral("CPF")).setString(text("socialCode"));
        tbNFCe->field(QStringLiteral("Vendedor")).setString(text("saler"));
        tbNFCe->field(QStringLiteral("Protocolo")).setString(text("protocol"));
        tbNFCe->field(QStringLiteral("clmtoMotivo")).setString(text("cancelJustify"));
        tbNFCe->post();
        // The totals add up the rows received, whatever the filter shows. A status other than
        // these three is still listed but enters no total.
        if (status == kAutorizado) aut += value;
        else if (status == kCancelado) can += value;
        else if (status == kDenegado) den += value;
        rs.Next();
    }
    // Appending leaves the cursor on the last row; the menu actions work on the cursor's row, so
    // it is put on the first.
    tbNFCe->first();
    lAut->setText(FormatFloat(kTotalMask, aut));
    lCan->setText(FormatFloat(kTotalMask, can));
    lDen->setText(FormatFloat(kTotalMask, den));
}

// Builds one expression from the seller, the customer code and the status boxes. For seller ANA,
// code 12345678901 and both boxes ticked it is: vendedor='ANA' and cpf='12345678901' and
// (status='AUTORIZADO' or status='CANCELADO'). A status condition is part of every filter, so
// DENEGADO rows do not pass it although GetNFCe counts them in their total.
void TFormPrincipal::ApplyFilter() {
    tbNFCe->setFiltered(false);
    QStringList conditions;
    // The index is -1 while the combo is still empty, and then no seller condition is added.
    if (eVendedor->currentIndex() >= 0 && eVendedor->currentText() != kTodos)
        conditions << QStringLiteral("vendedor=") + quoted(eVendedor->currentText());
    if (!lCliente->text().isEmpty()) conditions << QStringLiteral("cpf=") + quoted(lCliente->text());
    QString status;
    if (eAutorizadas->isChecked() && eCanceladas->isChecked()) {
        status = QStringLiteral("status=") + quoted(kAutorizado) + QStringLiteral(" or status=") + quoted(kCancelado);
        // "and" binds tighter than "or": without the parentheses, cancelled rows of other sellers
        // or customers would pass as well.
        if (!conditions.isEmpty()) status = u'(' + status + u')';
    } else if (eAutorizadas->isChecked()) {
        status = QStringLiteral("status=") + quoted(kAutorizado);
    } else {
        status = QStringLiteral("status=") + quoted(kCancelado);
    }
    conditions << status;
    // The filter is switched off at the top and on again only after the whole expression is set.
    tbNFCe->setFilter(conditions.join(QStringLiteral(" and ")));
    tbNFCe->setFiltered(true);
}

// A range whose end lies before its start is not requested, which leaves the operator free to
// change one date and then the other. Equal dates load a single day.
void TFormPrincipal::eDataCloseUp() {
    if (eAte->date() >= eDe->date()) GetNFCe();
}

void TFormPrincipal::btConsultarClick() {
    GetNFCe();
    eQtd->setText(QString::number(tbNFCe->recordCount()));
}

// The dialog is reached through a hook that may be unset. If it is unset or the dialog returns
// false, neither the customer field nor the filter changes.
void TFormPrincipal::btClienteClick() {
    if (!OpenCustomerDialog) return;
    QString cpfCnpj;
    if (!OpenCustomerDialog(this, cpfCnpj)) return;
    lCliente->setText(cpfCnpj);
    ApplyFilter();
}

// With nothing selected currentData() is an invalid QVariant, which converts to a null pointer.
// The result belongs to issuers_ and must not be kept beyond the next PopulateIssuer.
TDFeIssuer* TFormPrincipal::CurrentIssuer() const {
    return static_cast<TDFeIssuer*>(eEmitente->currentData().value<void*>());
}

// Opens the sale screen for the selected issuer and reloads the list when the call returns, so
// that notes issued meanwhile appear.
void TFormPrincipal::btPDVClick() {
    TDFeIssuer* issuer = CurrentIssuer();
    // Raised before SelectedIssuer is touched; with an empty combo the message carries index -1.
    if (!issuer) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(eEmitente->currentIndex()));
    if (!OpenSaleScreen) return;
    // Set before the screen is opened, so that the choice is already in place when its code runs.
    SelectedIssuer = issuer;
    OpenSaleScreen(this);
    GetNFCe();
}

QString TFormPrincipal::RowText(const QString& field) { return tbNFCe->field(field).asString(); }

// A row without a date yields 0. DocumentYearMonth uses this value only when the key does not give
// a month.
TDateTime TFormPrincipal::RowDate() {
    const MemField f = tbNFCe->field(QStringLiteral("Data"));
    return f.isNull() ? 0 : f.asDateTime();
}

// Downloads the PDF of the current row into the NFCe\PDF folder beside the image folder and hands
// it to the system's viewer. The file is named after the key, so opening the same note again
// reuses that name.
void TFormPrincipal::Abrir1Click() {
    ui::guarded([this] {
        const QString key = RowText(QStringLiteral("Chave"));
        TDFeIssuer* issuer = CurrentIssuer();
        // Without a selected issuer the download is still tried, with an empty CNPJ.
        const QString cnpj = issuer ? issuer->CorporateCode : QString();
        const QString anoMes = DocumentYearMonth(key, RowDate());
        // The paths are written with Windows separators and pass through mapWindowsPath wherever
        // Qt touches the disk.
        if (!QDir().mkpath(mapWindowsPath(processImageDir() + QStringLiteral("..\\NFCe\\PDF")))) return;
        const QString file = processImageDir() + QStringLiteral("..\\NFCe\\PDF\\") + key + QStringLiteral(".pdf");
        if (!TellFailedExchange([&] { return DownloadPDF(DFeServiceUrl(), key, file, anoMes, cnpj); },
                                QStringLiteral("O PDF da NFC-e não foi baixado")))
            return;
        // The window goes on while the viewer shows the file; a failure is told once the opener ends.
        const auto tell = [file](process::OpenResult opened) {
            // The reply can arrive after Abrir1Click has returned, outside its guard, so it needs
            // its own. For the same reason the file name is captured by value.
            ui::guarded([&] {
                if (opened == process::OpenResult::FileNotFound)
                    ui::showMessage(QStringLiteral("O arquivo não foi localizado!\r") + file);
                else if (opened == process::OpenResult::NoProgram)
                    ui::showMessage(QStringLiteral("O Acrobat Reader não foi instalado"));
            });
        };
        // A file absent after the download is reported through the same callback as one the opener
        // could not find.
        if (QFileInfo::exists(mapWindowsPath(file)))
            OpenDocument(mapWindowsPath(file), this, tell);
        else
            tell(process::OpenResult::FileNotFound);
    });
}

// Asks for an address and e-mails the current note; only authorised notes are accepted, and
// closing the box sends nothing.
void TFormPrincipal::Enviar1Click() {
    ui::guarded([this] {
        if (RowText(QStringLiteral("Status")) != kAutorizado) {
            ui::showMessage(QStringLiteral("NFC-e Cancelada, não pode ser enviada."));
            return;
        }
        QString address;
        if (!ui::inputQuery(QStringLiteral("Enviar NFC-e por e-mail"), QStringLiteral("e-Mail"), address)) return;
        const QString key = RowText(QStringLiteral("Chave"));
        const QString anoMes = DocumentYearMonth(key, RowDate());
        // The text is four digits of year followed by two of month: "202403" gives 2024 and 3.
        ui::showMessage(SendMail(key, address, anoMes.left(4).toInt(), anoMes.mid(4).toInt()));
    });
}

// Cancels the current note in three steps: write a journal entry, run the job, then settle the
// entry by the outcome. The entry is removed when the service was not reached or refused, kept
// when the outcome is unknown, and marked Authorised when the service confirms. Keep that order:
// an entry written after the job could not cover a lost reply.
void TFormPrincipal::Cancelar1Click() {
    ui::guarded([this] {
        if (RowText(QStringLiteral("Status")) != kAutorizado) return;
        QString justify;
        bool again = false;  // asked again, the box goes on from the text typed so far
        do {
            if (!ui::inputQuery(QStringLiteral("Cancelamento de NFC-e"), QStringLiteral("Justificativa"), justify, again))
                return;
            // The box returns, with the text kept, until the justification has at least 15
            // characters: 14 asks again, 15 goes on. Spaces count, and closing the box leaves
            // without cancelling.
            again = true;
        } while (justify.size() < 15);
        justify = justify.toUpper();

        ModuleState& m = moduleState();
        TDFeCancelParam param;
        param.Enterprise = m.tenant;
        param.Key = RowText(QStringLiteral("Chave"));
        param.Protocol = RowText(QStringLiteral("Protocolo"));
        param.Justify = justify;
        const int number = tbNFCe->field(QStringLiteral("Numero")).asInteger();
        // Kept before the job leaves: should the reply be lost, the next start asks the service again.
        const IssueJournal journal;
        TJournalEntry entry =
            CancellationEntry(param, number, tbNFCe->field(QStringLiteral("ID")).asInteger(), Now());
        // A repeated attempt takes over the file name of a cancellation of the same tenant and key
        // that is still unanswered, so one note does not gather several pending entries. Entries
        // already Authorised are passed over, since they only wait for the backend.
        for (const TJournalEntry& earlier : journal.Entries())
            if (earlier.Cancellation && !earlier.Authorised && earlier.Tenant == entry.Tenant &&
                CancellationParam(earlier).Key == param.Key)
                entry.FileName = earlier.FileName;
        journal.Store(entry);
        std::unique_ptr<TDFeBasicResponse> reply;
        try {
            reply = RunNFCeJob(QStringLiteral("Cancel"), param);
        } catch (const EHttpNotConnected& e) {
            // No connection was made, so the service cannot have acted on the request and there is
            // nothing to ask about later. In the other catch the entry stays.
            journal.Remove(entry);
            throw Exception(QStringLiteral("A NFC-e %1 não foi cancelada: %2.").arg(number).arg(UnreadableJobReply(e)));
        } catch (const std::exception& e) {
            // The service may have cancelled it: asked again, it answers that it is cancelled.
            throw Exception(QStringLiteral("A NFC-e %1 pode ter sido cancelada: %2. Cancele-a novamente para conferir.")
                                .arg(number)
                                .arg(UnreadableJobReply(e)));
        }
        if (CancelledByService(reply->Stat)) {
            // The service has it cancelled: the backend's update is kept until the backend takes it.
            entry.Authorised = true;
            // With Authorised set, the entry no longer counts as an unanswered cancellation in the
            // search above.
            KeepJournalWrites(*m.db, entry);
        } else {
            // The service answered and did not cancel: that is a definite outcome, so no later
            // start needs to ask again.
            journal.Remove(entry);
        }
        ui::showMessage(QStringLiteral("Código: ") + QString::number(reply->Stat) + QStringLiteral(" - ") + reply->Motive);
        // Reached after a refusal too; the reload takes the row's status from the backend instead
        // of assuming it here.
        GetNFCe();
    });
}

// Downloads the XML of an authorised note and passes it, with the configured printer, to the DANFE
// hook.
void TFormPrincipal::Imprimir1Click() {
    ui::guarded([this] {
        if (RowText(QStringLiteral("Status")) != kAutorizado) {
            ui::showMessage(QStringLiteral("Esta NFC-e está cancelada e não pode ser impressa."));
            return;
        }
        const QString key = RowText(QStringLiteral("Chave"));
        TDFeIssuer* issuer = CurrentIssuer();
        const QString cnpj = issuer ? issuer->CorporateCode : QString();
        const QString anoMes = DocumentYearMonth(key, RowDate());
        if (!QDir().mkpath(mapWindowsPath(processImageDir() + QStringLiteral("TempData")))) return;
        // The name is the same for each print, so a new download replaces the previous XML and the
        // folder does not grow.
        const QString file = processImageDir() + QStringLiteral("TempData\\nfce.xml");
        if (!DownloadNFCeXML(DFeServiceUrl(), key, file, anoMes, cnpj)) return;
        const ModuleState& m = moduleState();
        // The hook may be unset, and then nothing is printed.
        if (PrintDANFE) PrintDANFE(file, m.nfcePrinter, m.tenant);
    });
}

void TFormPrincipal::StatusdoServico1Click() {
    ui::guarded([] { ui::showMessage(ServiceStatusMotive()); });
}

void TFormPrincipal::Configuraes1Click() { ui::guarded([] { ShowConfigDialog(); }); }

void TFormPrincipal::Relatorio1Click() {
    ui::guarded([this] {
        if (PrepareReport()) showReportPreview(*frxReport1, this);
    });
}

// Prepares the report over the rows in the order of the Relat index and returns whether that
// succeeded. Relatorio1Click shows the preview only on true.
bool TFormPrincipal::PrepareReport() {
    MemTable& t = *tbNFCe;
    // The grid is told once, when the report is prepared: following every row the report
    // reads costs more than the report.
    MemTableUpdate hold(t);
    // Afterwards the list is as the operator left it, so that the next action on the row
    // selected acts on the same NFC-e.
    struct Restore {
        // The members take their values when restore is created, before the index is switched
        // below. restore is declared after hold and so is destroyed first: order and row are back
        // in place before the grid is allowed to update.
        MemTable& t;
        QString index = t.indexName(), order = t.indexFieldNames();
        // An empty table has no row to return to; the invalid QVariant makes the destructor skip
        // locate.
        QVariant id = t.isEmpty() ? QVariant() : t.field(QStringLiteral("ID")).value();
        ~Restore() {
            // The list may be ordered by a named index or directly by fields. An empty name means
            // the second, so the field list is put back instead.
            if (!index.isEmpty()) t.setIndexName(index);
            else t.setIndexFieldNames(order);
            if (id.isValid()) t.locate(QStringLiteral("ID"), id);
        }
    } restore{t};
    t.setIndexName(QStringLiteral("Relat"));
    // The progress window is made for the first report and kept for later ones.
    if (!frxReport1->progress) frxReport1->progress = makeReportProgressWindow(this);
    // The result is obtained before the destructors run, so the report has finished reading when
    // the order changes back.
    return frxReport1->prepare();
}

// Runs the SendMail job for one note and returns the service's own text, which Enviar1Click shows.
// Year and month are those of the document, not of the day it is sent.
QString TFormPrincipal::SendMail(const QString& key, const QString& address, int year, int month) {
    TDFeMailParam param;
    param.Enterprise = moduleState().tenant;
    param.Key = key;
    param.Address = address;
    param.Month = month;
    param.Year = year;
    // Once the job has left, the service may have sent the e-mail whatever became of its reply.
    return TellFailedExchange([&] { return RunNFCeJob(QStringLiteral("SendMail"), param); },
                              QStringLiteral("O envio do e-mail da NFC-e não foi confirmado"),
                              QStringLiteral("O e-mail da NFC-e não foi enviado"))
        ->Motive;
}

// The month is padded to two digits, so 5 March 2024 gives "202403". The fixed width matters to
// Enviar1Click, which splits the text after the fourth character.
QString TFormPrincipal::GetAnoMes(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

// Not the date's month: a machine's date is the issuer's only when both keep the same time
// zone, and near midnight of a month's last day they may not.
QString TFormPrincipal::DocumentYearMonth(const QString& key, TDateTime date) {
    // A key of 44 digits carries the year and month of issue in its third to sixth digits. For a
    // key starting 352403, mid(4, 2) is "03" and the month is 3. Any other length or a non-digit
    // gives 0, which the next test rejects.
    const int month = key.size() == 44 && OnlyDigits(key) == key ? key.mid(4, 2).toInt() : 0;
    // An unusable key, including one whose month is not 1 to 12, falls back to the row's date.
    if (month < 1 || month > 12) return GetAnoMes(date);
    // The key has only two digits of year, so the century is put in front: "2403" becomes
    // "202403".
    return QStringLiteral("20") + key.mid(2, 4);
}

// The :: calls the free function of the same name; without it this would recurse.
int TFormPrincipal::DotComma(const QString& text) { return ::DotComma(text); }

// The base class decides first. If the event is not accepted the window stays open, and FormClose
// must not run.
void TFormPrincipal::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) FormClose();
}

// Called from within the form's own close event, so deletion is left to the event loop; deleting
// at once would destroy the object while its handler is still running.
void TFormPrincipal::FormClose() {
    CallResetLibOpen();
    deleteLater();
}
