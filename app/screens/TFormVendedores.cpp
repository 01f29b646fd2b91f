/*
 * Builds a modal list of salespeople and fills it from the backend while it is being constructed.
 * The rows pass from the shared result set into an in-memory table that the grid displays, and the
 * caller reads the chosen row from that table after OK. Callers test Loaded() before running the
 * dialog, since a failed read still leaves a constructed dialog.
 */
#include "app/screens/TFormVendedores.h"

#include "app/backend/DB.h"
#include "app/backend/Routes.h"
#include "app/screens/DBGrid.h"
#include "app/screens/FormSupport.h"
#include "app/screens/SharedBackend.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFormVendedores::TFormVendedores(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormVendedores"));
    setWindowTitle(QStringLiteral("Vendedores"));
    resize(502, 378);

    tbVendedores = new MemTable(this);
    tbVendedores->setObjectName(QStringLiteral("tbVendedores"));
    tbVendedores->addField(QStringLiteral("ID"), FieldType::Integer);
    tbVendedores->addField(QStringLiteral("Nome"), FieldType::String, 200);
    // Declared as calculated without a calculation; it shows the salesperson's socialCode.
    tbVendedores->addField(QStringLiteral("CPF"), FieldType::String, 18);
    tbVendedores->createDataSet();

    DBGrid1 = new DBGrid(tbVendedores, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({QStringLiteral("ID"), QStringLiteral("Nome"), QStringLiteral("CPF")},
                        {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CPF")});
    DBGrid1->setColumnWidthOf(QStringLiteral("Nome"), 300);

    btCancelar = NewResultButton(this, "btCancelar", QStringLiteral("Cancelar"), QDialog::Rejected);
    btOK = NewResultButton(this, "btOK", QStringLiteral("OK"), QDialog::Accepted);

    auto* all = new QVBoxLayout(this);
    all->addWidget(DBGrid1);
    all->addLayout(ButtonRow({btCancelar, btOK}));

    // Enter goes through btOK rather than accepting directly, so the key and the button end the
    // dialog the same way.
    installKeyPreview(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            btOK->click();
            return true;
        }
        return false;
    });

    loaded_ = GetSalers(*tbVendedores);
    centerOnScreen(this);
}

// The table passed in must already have the fields ID, Nome and CPF. A tenant with no salespeople
// gives true and an empty table, so callers check for rows before reading one.
bool TFormVendedores::GetSalers(MemTable& FDataSet) {
    TResultSet& rs = SharedResultSet();
    // Leaving before emptyDataSet is what keeps the earlier rows when the read fails.
    if (!LoadList(FormatRoute(Routes::Salers, {Tenant()}))) return false;
    MemTableUpdate update(FDataSet);
    FDataSet.emptyDataSet();
    rs.First();
    while (!rs.Eof()) {
        FDataSet.append();
        FDataSet[QStringLiteral("ID")].setInteger(rs.FieldByName(QStringLiteral("id")).AsInteger());
        FDataSet[QStringLiteral("Nome")].setString(rs.FieldByName(QStringLiteral("name")).AsString());
        FDataSet[QStringLiteral("CPF")].setString(rs.FieldByName(QStringLiteral("socialCode")).AsString());
        FDataSet.post();
        // Moves the shared cursor on; without it Eof would not be reached and the same person
        // would be appended endlessly.
        rs.Next();
    }
    return true;
}
