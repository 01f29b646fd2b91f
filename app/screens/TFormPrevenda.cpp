/*
 * Lists the pre-sales of a date range and shows one of them with its items on a second page that
 * is otherwise hidden. A change of either date runs GetPreSale; a double click or Enter in the
 * list runs OpenPreSale, which works on the current row of tbPrevenda and reads its items.
 * Removing an item or choosing a seller changes only the tables held here and sends nothing.
 * editedPreSale_ holds the number of the pre-sale whose items were cut down by hand and goes back
 * to 0 when the items are read again. All reads share one result set, so each method copies its
 * rows out at once.
 */
#include "app/screens/TFormPrevenda.h"

#include "app/backend/Customer.h"
#include "app/backend/DB.h"
#include "app/backend/Routes.h"
#include "app/screens/CustomerRecord.h"
#include "app/screens/DBGrid.h"
#include "app/screens/FormSupport.h"
#include "app/screens/SharedBackend.h"
#include "app/screens/TFormVendedores.h"
#include "platform/ui/AutoSelect.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/FocusReturn.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One format for the grid columns and for eValor, so that a total reads the same in both. The
// zeros force a digit before the decimal mark and two after it, also for values below 1.
const char kMoney[] = "###,###,##0.00";

// Pads with zeros to the fixed form year-month-day, so month 3 is written as 03 and day 5 as 05.
// The time part of the value is ignored.
QString RouteDate(TDateTime d) {
    int y = 0, m = 0, day = 0;
    DecodeDate(d, y, m, day);
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

// The picker's day at midnight, so the value carries no time of day.
TDateTime PickerDate(const QDateEdit* e) { return fromQDateTime(QDateTime(e->date(), QTime(0, 0))); }

QString Text(TResultSet& rs, const char* name) { return rs.FieldByName(QString::fromUtf8(name)).AsString(); }
}  // namespace

// The tables come first, because each grid takes its table when it is created, and the signals
// last, so that no handler runs on a half-built dialog. Nothing is read from the backend here: the
// list is filled by a change of date or by a call of GetPreSale.
TFormPrevenda::TFormPrevenda(QWidget* parent) : QDialog(parent), customer_(std::make_shared<TCustomer>()) {
    setObjectName(QStringLiteral("FormPrevenda"));
    setWindowTitle(QStringLiteral("Lista de Prevendas"));
    resize(873, 474);

    tbPrevenda = new MemTable(this);
    tbPrevenda->setObjectName(QStringLiteral("tbPrevenda"));
    tbPrevenda->addField(QStringLiteral("ID"), FieldType::Integer);
    tbPrevenda->addField(QStringLiteral("Data"), FieldType::Date);
    tbPrevenda->addField(QStringLiteral("CodVendedor"), FieldType::Integer);
    tbPrevenda->addField(QStringLiteral("Vendedor"), FieldType::String, 60);
    tbPrevenda->addField(QStringLiteral("Valor"), FieldType::Float);
    tbPrevenda->addField(QStringLiteral("clienteCodigo"), FieldType::Integer);
    tbPrevenda->addField(QStringLiteral("clienteCPFCNPJ"), FieldType::String, 18);
    tbPrevenda->addField(QStringLiteral("ClienteNome"), FieldType::String, 100);
    tbPrevenda->fieldDef(tbPrevenda->fieldIndex(QStringLiteral("Valor"))).displayFormat = QString::fromUtf8(kMoney);
    tbPrevenda->createDataSet();

    tbPrevendaItens = new MemTable(this);
    tbPrevendaItens->setObjectName(QStringLiteral("tbPrevendaItens"));
    tbPrevendaItens->addField(QStringLiteral("Id"), FieldType::Integer);
    tbPrevendaItens->addField(QStringLiteral("ProductId"), FieldType::Integer);
    tbPrevendaItens->addField(QStringLiteral("Description"), FieldType::String, 100);
    tbPrevendaItens->addField(QStringLiteral("Unity"), FieldType::String, 10);
    tbPrevendaItens->addField(QStringLiteral("Amount"), FieldType::Integer);
    tbPrevendaItens->addField(QStringLiteral("Price"), FieldType::Float);
    tbPrevendaItens->addField(QStringLiteral("Total"), FieldType::Float);
    for (const char* f : {"Price", "Total"})
        tbPrevendaItens->fieldDef(tbPrevendaItens->fieldIndex(QString::fromUtf8(f))).displayFormat = QString::fromUtf8(kMoney);
    tbPrevendaItens->createDataSet();

    // Top panel: the date range and the two buttons.
    const QDate today = toQDateTime(Date()).date();
    // Both pickers start on the current day, which makes the first range a single day.
    eDate1 = new QDateEdit(today, this);
    eDate1->setObjectName(QStringLiteral("eDate1"));
    eDate2 = new QDateEdit(today, this);
    eDate2->setObjectName(QStringLiteral("eDate2"));
    for (QDateEdit* e : {eDate1, eDate2}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    btAdicionar = NewResultButton(this, "btAdicionar", QStringLiteral("Adicionar"), QDialog::Accepted);
    btCancelar = NewResultButton(this, "btCancelar", QStringLiteral("Cancelar"), QDialog::Rejected);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("De:"), this));
    top->addWidget(eDate1);
    top->addWidget(new QLabel(QStringLiteral("Até:"), this));
    top->addWidget(eDate2);
    top->addStretch();
    top->addWidget(btAdicionar);
    top->addWidget(btCancelar);

    // First page: the pre-sales.
    tsPrevendas = new QWidget(this);
    tsPrevendas->setObjectName(QStringLiteral("tsPrevendas"));
    DBGrid1 = new DBGrid(tbPrevenda, tsPrevendas);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The first list names the fields, the second gives their titles, matched by position, so a
    // column must be added to both at the same place. CodVendedor and clienteCodigo are in the
    // table but not shown.
    DBGrid1->setColumns({QStringLiteral("ID"), QStringLiteral("Data"), QStringLiteral("Vendedor"), QStringLiteral("Valor"),
                         QStringLiteral("clienteCPFCNPJ"), QStringLiteral("ClienteNome")},
                        {QStringLiteral("ID"), QStringLiteral("Data"), QStringLiteral("Vendedor"), QStringLiteral("Valor"),
                         QStringLiteral("CPF/CNPJ"), QStringLiteral("Cliente")});
    auto* firstPage = new QVBoxLayout(tsPrevendas);
    firstPage->addWidget(DBGrid1);

    // Second page: one pre-sale and its items.
    tsItens = new QWidget(this);
    tsItens->setObjectName(QStringLiteral("tsItens"));
    ePreVenda = new QLineEdit(tsItens);
    ePreVenda->setObjectName(QStringLiteral("ePreVenda"));
    eVendedor = new QLineEdit(tsItens);
    eVendedor->setObjectName(QStringLiteral("eVendedor"));
    eValor = new QLineEdit(tsItens);
    eValor->setObjectName(QStringLiteral("eValor"));
    for (QLineEdit* e : {ePreVenda, eVendedor, eValor}) e->setReadOnly(true);
    btVendedor = new QToolButton(tsItens);
    btVendedor->setObjectName(QStringLiteral("btVendedor"));
    btVendedor->setText(QStringLiteral("..."));
    // Stays off until OpenPreSale shows a pre-sale that has no seller.
    btVendedor->setEnabled(false);
    auto* panel = new QHBoxLayout;
    auto* f1 = new QFormLayout;
    f1->addRow(QStringLiteral("Pre-Venda"), ePreVenda);
    auto* f2 = new QFormLayout;
    auto* salerRow = new QHBoxLayout;
    salerRow->addWidget(eVendedor);
    salerRow->addWidget(btVendedor);
    f2->addRow(QStringLiteral("Vendedor"), salerRow);
    auto* f3 = new QFormLayout;
    f3->addRow(QStringLiteral("Valor Total"), eValor);
    panel->addLayout(f1);
    panel->addLayout(f2);
    panel->addLayout(f3);
    eItens = new DBGrid(tbPrevendaItens, tsItens);
    eItens->setObjectName(QStringLiteral("eItens"));
    eItens->setColumns({QStringLiteral("ProductId"), QStringLiteral("Description"), QStringLiteral("Unity"),
                        QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("Total")},
                       {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Unid."),
                        QStringLiteral("Quantidade"), QStringLiteral("Preço"), QStringLiteral("Total")});
    mnVendaItens = new QMenu(eItens);
    mnVendaItens->setObjectName(QStringLiteral("mnVendaItens"));
    mnExcluirItem = mnVendaItens->addAction(QStringLiteral("Excluir Item"));
    mnExcluirItem->setObjectName(QStringLiteral("mnExcluirItem"));
    connect(mnExcluirItem, &QAction::triggered, this, [this] { ui::guarded([this] { ExcluirItemClick(); }); });
    // With this policy the grid only reports the request. An item view gives the position relative
    // to its viewport, so it is mapped from there; mapping it from eItens itself would shift the
    // menu by the size of the headers.
    eItens->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(eItens, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnVendaItens->popup(eItens->viewport()->mapToGlobal(p)); });
    auto* secondPage = new QVBoxLayout(tsItens);
    secondPage->addLayout(panel);
    secondPage->addWidget(eItens);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);  // tabs drawn as buttons
    PageControl1->addTab(tsPrevendas, QStringLiteral("Prevendas"));
    PageControl1->addTab(tsItens, QString());
    PageControl1->setTabVisible(1, false);
    PageControl1->setCurrentIndex(0);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(PageControl1);

    // Each picker passes itself on, so that DateChange can send the focus back to the one that
    // made the range invalid.
    connect(eDate1, &QDateEdit::dateChanged, this, [this] { DateChange(eDate1); });
    connect(eDate2, &QDateEdit::dateChanged, this, [this] { DateChange(eDate2); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { ui::guarded([this] { OpenPreSale(); }); });
    // The list gets its Enter key through the filter, since keyPressEvent acts only while no
    // control has the focus.
    DBGrid1->installEventFilter(this);
    connect(btVendedor, &QToolButton::clicked, this, [this] { ui::guarded([this] { btVendedorClick(); }); });
    // Going back to the list hides the items page again, so it can be reached only through
    // OpenPreSale, which fills it for the current row.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) PageControl1->setTabVisible(1, false);
    });

    ui::autoSelectEdits(this);
    centerOnScreen(this);
}

TFormPrevenda::~TFormPrevenda() = default;

// Makes Enter in the list do the same as a double click. The result true ends the event there, so
// the grid does not handle the key as well.
bool TFormPrevenda::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([this] { OpenPreSale(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The base method is not called in any branch, so QDialog's own handling of Escape and Enter does
// not apply: with the focus in a date picker, an Escape that arrives here is ignored and the
// dialog stays open.
void TFormPrevenda::keyPressEvent(QKeyEvent* event) {
    // No key preview: the form's keys work only while no control holds the focus.
    QWidget* focus = focusWidget();
    if (focus && focus != this) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btAdicionar->click();
    } else {
        event->ignore();
    }
}

// Hides the second page itself and does not rely on the currentChanged handler, which does not run
// when the first page is already the current one.
void TFormPrevenda::ShowFirstPage() {
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabVisible(1, false);
}

// Equal dates are a valid range of one day. When the end lies before the start, for example from
// day 10 to day 5, nothing is read, the list stays as it was and the focus returns to the picker
// just changed. The list page is shown in either case, since an opened pre-sale may not belong to
// the new range.
void TFormPrevenda::DateChange(QDateEdit* changed) {
    ui::guarded([&] {
        if (!(eDate2->date() < eDate1->date()))
            GetPreSale(*tbPrevenda, PickerDate(eDate1), PickerDate(eDate2));
        else
            changed->setFocus();
    });
    ShowFirstPage();
}

// Number, seller and value come from the row already held; only the items need a read. The row of
// tbPrevenda must stay the current one while the page is open, because btVendedorClick writes to
// it.
void TFormPrevenda::OpenPreSale() {
    PageControl1->setTabVisible(1, true);
    PageControl1->setCurrentIndex(1);
    ePreVenda->setText(tbPrevenda->field(QStringLiteral("ID")).asString());
    eVendedor->setText(tbPrevenda->field(QStringLiteral("Vendedor")).asString());
    eValor->setText(FormatFloat(QString::fromUtf8(kMoney), tbPrevenda->field(QStringLiteral("Valor")).asFloat()));
    // A seller can be chosen only for a pre-sale that came without one. After a choice the name is
    // in the row, so opening the same pre-sale again finds it and turns the button off.
    btVendedor->setEnabled(eVendedor->text().isEmpty());
    GetPreSaleItens(*tbPrevendaItens, tbPrevenda->field(QStringLiteral("ID")).asInteger());
}

// Removes the current item from the table and adds up the rest. The Valor of the tbPrevenda row is
// not changed, so opening the pre-sale again, which reads its items anew, shows the full value
// again.
void TFormPrevenda::ExcluirItemClick() {
    MemTable& items = *tbPrevendaItens;
    // The last item cannot be removed, so a pre-sale is never emptied this way; an empty table
    // ends here too.
    if (items.recordCount() <= 1) return;
    items.deleteRecord();
    // Marks the items as differing from those the backend sent; GetPreSaleItens takes the mark
    // back.
    editedPreSale_ = ePreVenda->text().toInt();
    // Summed from the remaining rows instead of subtracting the removed one: items of 10.00, 5.50
    // and 4.50 without the second give 14.50. Reading by row number leaves the current row of the
    // grid where it is.
    double total = 0;
    const int column = items.fieldIndex(QStringLiteral("Total"));
    for (int row = 0; row < items.recordCount(); ++row) total += items.valueAt(row, column).toDouble();
    eValor->setText(FormatFloat(QString::fromUtf8(kMoney), total));
}

void TFormPrevenda::btVendedorClick() {
    TFormVendedores dialog(this);
    // Loaded is asked first, so the dialog is not shown at all when the sellers could not be read.
    if (!dialog.Loaded() || ui::execModal(dialog) != QDialog::Accepted) return;
    const QString name = dialog.tbVendedores->field(QStringLiteral("Nome")).asString();
    // Name and code are written in one edit of the current pre-sale, so the two cannot come from
    // different sellers. The values are taken while the dialog, a local object that goes at the
    // end of this method, still exists.
    tbPrevenda->edit();
    tbPrevenda->field(QStringLiteral("Vendedor")).setString(name);
    tbPrevenda->field(QStringLiteral("CodVendedor")).setInteger(dialog.tbVendedores->field(QStringLiteral("ID")).asInteger());
    tbPrevenda->post();
    eVendedor->setText(name);
}

// Returns before the table is touched when the read failed, so the earlier list stays on screen.
// The range is read with the larger reply limit of ListSize::DateRange. A reply without rows is a
// success and empties the table.
bool TFormPrevenda::GetPreSale(MemTable& FDataSet, TDateTime FDate1, TDateTime FDate2) {
    TResultSet& rs = SharedResultSet();
    if (!LoadList(FormatRoute(Routes::ViewPreSale, {Tenant(), RouteDate(FDate1), RouteDate(FDate2)}), ListSize::DateRange))
        return false;
    MemTableUpdate update(FDataSet);
    FDataSet.emptyDataSet();
    rs.First();
    while (!rs.Eof()) {
        FDataSet.append();
        FDataSet[QStringLiteral("ID")].setInteger(rs.FieldByName(QStringLiteral("id")).AsInteger());
        FDataSet[QStringLiteral("Data")].setDateTime(rs.FieldByName(QStringLiteral("date")).AsDate());
        FDataSet[QStringLiteral("CodVendedor")].setInteger(rs.FieldByName(QStringLiteral("salerCode")).AsInteger());
        FDataSet[QStringLiteral("Vendedor")].setString(Text(rs, "saler"));
        FDataSet[QStringLiteral("clienteCodigo")].setInteger(rs.FieldByName(QStringLiteral("customerCode")).AsInteger());
        FDataSet[QStringLiteral("clienteCPFCNPJ")].setString(Text(rs, "customerCpfCnpj"));
        FDataSet[QStringLiteral("ClienteNome")].setString(Text(rs, "customerName"));
        FDataSet[QStringLiteral("Valor")].setFloat(rs.FieldByName(QStringLiteral("value")).AsFloat());
        FDataSet.post();
        rs.Next();
    }
    return true;
}

// Unlike GetPreSale, this empties the table also after a failed read, because the rows left in it
// would be shown under the number of another pre-sale.
bool TFormPrevenda::GetPreSaleItens(MemTable& FDataSet, int FID) {
    TResultSet& rs = SharedResultSet();
    const bool loaded = LoadList(FormatRoute(Routes::ViewPreSaleItens, {Tenant(), FID}));
    // Only a read into the dialog's own table ends the editing by hand; filling a table of the
    // caller leaves the mark alone. It is cleared after a failed read as well, since the edited
    // rows are dropped then too.
    if (&FDataSet == tbPrevendaItens) editedPreSale_ = 0;
    MemTableUpdate update(FDataSet);
    // What the table holds are another pre-sale's items, also when these could not be read.
    FDataSet.emptyDataSet();
    if (!loaded) return false;
    rs.First();
    while (!rs.Eof()) {
        FDataSet.append();
        FDataSet[QStringLiteral("Id")].setInteger(rs.FieldByName(QStringLiteral("id")).AsInteger());
        FDataSet[QStringLiteral("ProductId")].setInteger(rs.FieldByName(QStringLiteral("productId")).AsInteger());
        FDataSet[QStringLiteral("Description")].setString(Text(rs, "description"));
        FDataSet[QStringLiteral("Unity")].setString(Text(rs, "unity"));
        FDataSet[QStringLiteral("Amount")].setInteger(DotComma(Text(rs, "amount")));
        FDataSet[QStringLiteral("Price")].setFloat(rs.FieldByName(QStringLiteral("price")).AsFloat());
        FDataSet[QStringLiteral("Total")].setFloat(rs.FieldByName(QStringLiteral("total")).AsFloat());
        FDataSet.post();
        rs.Next();
    }
    return true;
}

// Looks the customer up in the NFC-e list and, if it is not there, brings it over from the legacy
// list. FCustomer stays untouched when neither list knows the number. A failed read raises and may
// do so halfway: if the last read fails after the record was created, the next call finds the
// record with its first read.
void TFormPrevenda::GetCustomer(TCustomer& FCustomer, const QString& FCorporateCode) {
    TDB& db = SharedDB();
    TResultSet& rs = SharedResultSet();
    // One ending for all the reads below, so the operator gets for example "Não foi possível
    // conectar ao servidor e o cliente da prevenda não foi consultado."
    const QString notRead = QStringLiteral("o cliente da prevenda não foi consultado");
    ReadRecords(FormatRoute(Routes::CustomerNFCe, {Tenant(), FCorporateCode}), notRead);
    if (!rs.GetValidDataModel(QStringLiteral("customernfce"))) return;
    if (rs.Count() > 0) {
        rs.First();
        CopyCustomerRecord(rs, FCustomer, {.id = true, .ie = "ie", .cityCode = true, .zip = CustomerCopy::Zip::AsItComes});
        return;
    }

    // Only the legacy list may know the customer: copy it into the NFC-e list.
    ReadRecords(FormatRoute(Routes::Customer, {Tenant(), FCorporateCode}), notRead);
    if (!rs.GetValidDataModel(QStringLiteral("customer")) || rs.Count() == 0) return;
    rs.First();
    // The legacy id is not taken, as it does not number a record of the NFC-e list, and the value
    // called "ie" there is named "rgIe" here.
    CopyCustomerRecord(rs, FCustomer, {.id = false, .ie = "rgIe", .cityCode = false, .zip = CustomerCopy::Zip::Digits});

    TRequest request;
    request.Message = QStringLiteral("Gravando Novo Cliente");
    request.Data = {&FCustomer};
    const auto reply = db.Post(FormatRoute(Routes::PostModel, {Tenant(), "customernfce"}), request, {QStringLiteral("id")});
    // When the record could not be created, FCustomer keeps the legacy data copied above, without
    // an id from either list.
    if (!reply || !reply->Success) return;

    // Read back because the new record's id comes only from the NFC-e list; the copy from the
    // legacy list left it out.
    ReadRecords(FormatRoute(Routes::CustomerNFCe, {Tenant(), FCorporateCode}), notRead);
    if (!rs.GetValidDataModel(QStringLiteral("customernfce")) || rs.Count() == 0) return;
    rs.First();
    CopyCustomerRecord(rs, FCustomer, {.id = true, .ie = "ie", .cityCode = false, .zip = CustomerCopy::Zip::Digits});
}
