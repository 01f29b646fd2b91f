#include <QBuffer>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"

namespace {

class NfceTable : public ::testing::Test {
protected:
    void SetUp() override {
        t.addField("ID", FieldType::Integer);
        t.addField("Status", FieldType::String, 255);
        t.addField("Vendedor", FieldType::String, 100);
        t.addField("CPF", FieldType::String, 11);
        t.addField("Valor", FieldType::Float);
        t.addField("Data", FieldType::Date);
        t.createDataSet();
        add(1, "AUTORIZADO", "ANA", "11111111111", 10.5, EncodeDate(2026, 3, 2));
        add(2, "CANCELADO", "ANA", "", 20, EncodeDate(2026, 3, 1));
        add(3, "DENEGADO", "O'BRIEN", "22222222222", 5, EncodeDate(2026, 3, 3));
        add(4, "AUTORIZADO", "O'BRIEN", "", 7.25, EncodeDate(2026, 3, 1));
    }
    void add(int id, const char* status, const char* saler, const char* cpf, double valor, TDateTime data) {
        t.append();
        t["id"].setInteger(id);
        t["STATUS"].setString(QString::fromUtf8(status));
        t["vendedor"].setString(QString::fromUtf8(saler));
        if (*cpf) t["cpf"].setString(QString::fromUtf8(cpf));
        t["Valor"].setFloat(valor);
        t["Data"].setDateTime(data);
        t.post();
    }
    std::vector<int> ids() {
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next()) out.push_back(t["ID"].asInteger());
        return out;
    }
    MemTable t;
};

TEST_F(NfceTable, FiltersTheScreensBuild) {
    struct Case { const char* filter; std::vector<int> ids; };
    const Case cases[] = {
        {"status='AUTORIZADO' or status='CANCELADO'", {1, 2, 4}},
        {"vendedor='ANA' and (status='AUTORIZADO' or status='CANCELADO')", {1, 2}},
        {"vendedor='O''BRIEN' and status='AUTORIZADO'", {4}},
        {"Status like 'CA%'", {2}},
        {"status like '%ADO' and not (vendedor = 'ANA')", {3, 4}},
        {"cpf='' and valor > 10", {2}},
        {"cpf is null", {2, 4}},
        {"Valor >= 7.25 and Valor < 20", {1, 4}},
        {"Data = '01/03/2026'", {2, 4}},
        {"status='autorizado'", {}},
        {"", {1, 2, 3, 4}},
    };
    t.setFiltered(true);
    for (const Case& c : cases) {
        t.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(ids(), c.ids) << c.filter;
        EXPECT_EQ(t.recordCount(), int(c.ids.size())) << c.filter;
    }
    t.setFilterCaseInsensitive(true);
    t.setFilter("status='autorizado'");
    EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
    t.setFiltered(false);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(NfceTable, BadFiltersAndUnknownFieldsRaise) {
    for (const char* bad : {"status='x", "status=", "(status='x'", "status 'x'", "nome='x'", "status like CA"})
        EXPECT_THROW(t.setFilter(QString::fromUtf8(bad)), EDatabaseError) << bad;
    EXPECT_THROW(t.field("Nome"), EDatabaseError);
    EXPECT_THROW(t.valueAt(0, t.fieldIndex("Nome")), EDatabaseError);
    EXPECT_THROW(t.valueAt(0, t.fieldCount()), EDatabaseError);
    // A row added while filtered stays hidden when it does not match.
    t.setFilter("status='AUTORIZADO'");
    t.setFiltered(true);
    add(5, "CANCELADO", "ANA", "", 1, 0);
    EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
}

TEST_F(NfceTable, IndexesOrderRowsStablyAndKeepTheCurrentRow) {
    t.addIndex("Sequencia", "ID");
    t.addIndex("Relat", "Status;Data");
    t.setIndexName("Relat");
    EXPECT_EQ(ids(), (std::vector<int>{4, 1, 2, 3}));
    t.setIndexFieldNames("Data");
    EXPECT_EQ(ids(), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(t.indexName(), "");  // an order of fields is not the named index
    ASSERT_TRUE(t.locate("ID", 1));
    t.setIndexName("Sequencia");
    EXPECT_EQ(t["id"].asInteger(), 1);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_THROW(t.setIndexName("Nada"), EDatabaseError);
}

TEST_F(NfceTable, RowsPostedUnderAnIndexAndAFilterTakeTheirPlaceAndBecomeCurrent) {
    struct Case { const char* index; const char* filter; };
    const Case cases[] = {{"", ""}, {"Status;Valor", ""}, {"Vendedor", "status<>'DENEGADO'"}, {"CPF", "valor < 9"},
                          {"Data;ID", "vendedor='ANA'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " / " + c.filter);
        t.emptyDataSet();
        t.setIndexFieldNames(c.index);
        t.setFilter(c.filter);
        t.setFiltered(true);
        // Equal keys, empty values and rows the filter hides, in no order.
        const struct { int id; const char* status; const char* saler; const char* cpf; double valor; int day; } rows[] = {
            {10, "CANCELADO", "ANA", "", 8, 2},      {11, "AUTORIZADO", "BIA", "3", 8, 1},
            {12, "AUTORIZADO", "ANA", "1", 12, 2},   {13, "DENEGADO", "ANA", "2", 1, 1},
            {14, "AUTORIZADO", "ANA", "", 8, 2},     {15, "CANCELADO", "BIA", "1", 3, 3},
            {16, "AUTORIZADO", "ANA", "1", 8, 1}};
        for (const auto& r : rows) {
            add(r.id, r.status, r.saler, r.cpf, r.valor, EncodeDate(2026, 3, r.day));
            std::vector<int> shown;
            for (int i = 0; i < t.recordCount(); ++i) shown.push_back(t.valueAt(i, 0).toInt());
            if (std::find(shown.begin(), shown.end(), r.id) != shown.end())
                EXPECT_EQ(t["ID"].asInteger(), r.id);
            else
                EXPECT_EQ(t.recNo(), t.isEmpty() ? 0 : 1);
            t.setIndexFieldNames(c.index);  // filtered and ordered again from scratch
            std::vector<int> again;
            for (int i = 0; i < t.recordCount(); ++i) again.push_back(t.valueAt(i, 0).toInt());
            EXPECT_EQ(shown, again) << "after " << r.id;
        }
    }
}

TEST_F(NfceTable, EditingAndCursor) {
    t.first();
    EXPECT_TRUE(t.bof());
    t.last();
    EXPECT_EQ(t["id"].asInteger(), 4);
    t.next();
    EXPECT_TRUE(t.eof());
    t.setRecNo(2);
    t.edit();
    t["Vendedor"].setString("BIA");
    EXPECT_EQ(t.valueAt(1, t.fieldIndex("vendedor")).toString(), "ANA");
    t.cancel();
    EXPECT_EQ(t["Vendedor"].asString(), "ANA");
    t.edit();
    t["Vendedor"].setString("BIA");
    t.post();
    EXPECT_EQ(t["Vendedor"].asString(), "BIA");
    t.deleteRecord();
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4}));
    EXPECT_THROW(t["ID"].setInteger(9), EDatabaseError);  // not editing
    t.emptyDataSet();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t["ID"].isNull());
}

TEST(MemTable, TypesSizesAndBlobs) {
    MemTable t;
    t.addField("Nome", FieldType::String, 5);
    t.addField("Qtd", FieldType::Integer);
    t.addField("Preco", FieldType::Float);
    t.addField("Logo", FieldType::Blob);
    t.addField("Quando", FieldType::DateTime);
    EXPECT_THROW(t.addField("nome", FieldType::String), EDatabaseError);
    EXPECT_THROW(t.append(), EDatabaseError);  // closed
    t.createDataSet();
    t.append();
    t["nome"].setString(QString::fromUtf8("AÇÃOXYZ"));
    t["qtd"].setValue("12");
    t["preco"].setValue("1,5");
    QByteArray bytes("\x00\x01\xFF" "BM", 5);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    t["logo"].loadFromStream(buf);
    t["Quando"].setDateTime(EncodeDateTime(2026, 5, 4, 13, 2, 1, 0));
    EXPECT_THROW(t["qtd"].setValue("doze"), EConvertError);
    EXPECT_THROW(t["nome"].loadFromStream(buf), EDatabaseError);
    t.post();
    EXPECT_EQ(t["NOME"].asString(), QString::fromUtf8("AÇÃOX"));
    EXPECT_EQ(t["Qtd"].asInteger(), 12);
    EXPECT_DOUBLE_EQ(t["Preco"].asFloat(), 1.5);
    EXPECT_EQ(t["Logo"].asBytes(), bytes);
    EXPECT_EQ(t["Quando"].asString(), "04/05/2026 13:02:01");
    EXPECT_EQ(t["Preco"].asString(), "1.5");
    // Redefining the fields closes the table.
    t.addField("Extra", FieldType::Boolean);
    EXPECT_FALSE(t.active());
}

TEST_F(NfceTable, ModelFollowsTheTable) {
    MemTableModel m(&t);
    m.setColumns({"ID", "Vendedor", "Valor"}, {QString::fromUtf8("Número"), "Vendedor"});
    m.setFormatter([](const FieldDef& d, const QVariant& v) {
        return d.type == FieldType::Float ? QString::number(v.toDouble(), 'f', 2) : v.toString();
    });
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Número"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "Valor");
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "10.50");
    int resets = 0;
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    t.setFilter("status='AUTORIZADO'");
    t.setFiltered(true);
    EXPECT_EQ(m.rowCount(), 2);
    m.sort(2);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), "4");
    m.setCurrentRow(1);
    EXPECT_EQ(t["ID"].asInteger(), 1);
    EXPECT_GE(resets, 2);
}

// A grid over a long list must not be reset for every posted row: each row is one insertion
// at its place, and a batch of rows is one reset at its end.
TEST_F(NfceTable, ModelHearsOfEachPostedRowAtItsPlaceAndOfABatchOnce) {
    struct Case { const char* index; const char* filter; };
    for (const Case& c : {Case{"", ""}, Case{"Valor", ""}, Case{"Vendedor;ID", "status<>'DENEGADO'"}}) {
        SCOPED_TRACE(std::string(c.index) + " / " + c.filter);
        t.emptyDataSet();
        t.setIndexFieldNames(c.index);
        t.setFilter(c.filter);
        t.setFiltered(true);
        MemTableModel m(&t);
        std::vector<int> mirror;  // the ids as the model's signals place them
        int resets = 0;
        QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            ASSERT_EQ(first, last);
            mirror.insert(mirror.begin() + first, m.data(m.index(first, 0)).toInt());
        });
        const char* statuses[] = {"AUTORIZADO", "DENEGADO", "CANCELADO"};
        for (int i = 0; i < 30; ++i)
            add(100 + i, statuses[i % 3], i % 2 ? "ANA" : "BIA", "", double((i * 7) % 11), EncodeDate(2026, 3, 1));
        EXPECT_EQ(resets, 0);
        std::vector<int> shown;
        for (int i = 0; i < t.recordCount(); ++i) shown.push_back(t.valueAt(i, 0).toInt());
        EXPECT_EQ(mirror, shown);
        EXPECT_EQ(m.rowCount(), t.recordCount());

        const int before = m.rowCount();
        {
            MemTableUpdate outer(t);
            {
                MemTableUpdate inner(t);
                for (int i = 0; i < 300; ++i) add(200 + i, "AUTORIZADO", "ANA", "", i, EncodeDate(2026, 3, 2));
            }
            EXPECT_EQ(resets, 0);  // the outer batch is still open
            EXPECT_EQ(m.rowCount(), before);
        }
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(m.rowCount(), t.recordCount());
        EXPECT_EQ(m.rowCount(), before + 300);
        EXPECT_EQ(int(mirror.size()), before);  // no row-by-row insertions inside the batch
    }
}

}  // namespace
