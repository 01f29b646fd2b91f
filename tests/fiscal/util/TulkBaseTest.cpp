#include "fiscal/util/TulkComponent.h"
#include "fiscal/util/TulkInformacao.h"

#include "tests/fiscal/util/QStringPrinter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TTulkInformacao withText(const char* text, int decimals = 2) {
    TTulkInformacao i;
    i.setFloatDecimalDigits(decimals);
    i.setAsString(u(text));
    return i;
}
}  // namespace

TEST(TulkInformacao, Defaults) {
    TTulkInformacao i;
    EXPECT_EQ(i.FloatDecimalDigits(), 2);
    EXPECT_TRUE(i.AsString().isEmpty());
    EXPECT_TRUE(i.Nome().isEmpty());
    i.setNome(u("027-000"));
    EXPECT_EQ(i.Nome(), u("027-000"));
    i.setFloatDecimalDigits(-3);
    EXPECT_EQ(i.FloatDecimalDigits(), 3);
}

TEST(TulkInformacao, NumberViews) {
    EXPECT_EQ(withText(" 42 ").AsInteger(), 42);
    EXPECT_EQ(withText("4,2").AsInteger(), 0);
    EXPECT_EQ(withText("99999999999").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(withText("12345").AsFloat(), 123.45);
    EXPECT_DOUBLE_EQ(withText("1.234,56").AsFloat(), 1234.56);
    EXPECT_DOUBLE_EQ(withText("12345", 0).AsFloat(), 12345);
    EXPECT_DOUBLE_EQ(withText("abc").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(withText("").AsFloat(), 0);

    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {0.125, 2, "013"}, {1.5, 2, "150"}, {0.05, 2, "005"}, {0, 2, ""}, {1234.56, 2, "123456"},
        {1.005, 2, "101"}, {-0.05, 2, "-005"}, {-12.5, 2, "-1250"}, {7, 0, "007"}, {0.001, 2, "000"},
    };
    for (const Case& c : cases) {
        TTulkInformacao i;
        i.setFloatDecimalDigits(c.decimals);
        i.setAsFloat(c.value);
        EXPECT_EQ(i.AsString(), u(c.text)) << c.value;
        if (c.value != 0.001) {
            EXPECT_NEAR(i.AsFloat(), c.value, 0.006) << c.value;
        }
    }
    TTulkInformacao i;
    i.setAsFloat(0.125);
    EXPECT_DOUBLE_EQ(i.AsFloat(), 0.13);
    i.setAsInteger(-17);
    EXPECT_EQ(i.AsString(), u("-17"));
    i.setAsInteger(0);
    EXPECT_EQ(i.AsString(), u(""));
}

TEST(TulkInformacao, DateViews) {
    FakeClock clock(EncodeDateTime(2026, 5, 20, 8, 0, 0, 0));
    setCurrentClock(&clock);
    struct Read { const char* text; TDateTime (TTulkInformacao::*view)() const; TDateTime expected; };
    const Read reads[] = {
        {"31122018", &TTulkInformacao::AsDate, EncodeDate(2018, 12, 31)},
        {"31/12/2018", &TTulkInformacao::AsDate, EncodeDate(2018, 12, 31)},
        {"310299", &TTulkInformacao::AsDate, 0},
        {"30022018", &TTulkInformacao::AsDate, 0},
        {"", &TTulkInformacao::AsDate, 0},
        {"235959", &TTulkInformacao::AsTime, EncodeTime(23, 59, 59, 0)},
        {"12:34:56", &TTulkInformacao::AsTime, EncodeTime(12, 34, 56, 0)},
        {"246000", &TTulkInformacao::AsTime, 0},
        {"1234", &TTulkInformacao::AsTime, 0},
        {"3112", &TTulkInformacao::AsTimeStamp, EncodeDate(2026, 12, 31)},
        {"3112101112", &TTulkInformacao::AsTimeStamp, EncodeDateTime(2026, 12, 31, 10, 11, 12, 0)},
        {"311210", &TTulkInformacao::AsTimeStamp, EncodeDateTime(2026, 12, 31, 10, 0, 0, 0)},
        {"3102", &TTulkInformacao::AsTimeStamp, 0},
        {"31", &TTulkInformacao::AsTimeStamp, 0},
        {"20181231235958", &TTulkInformacao::AsTimeStampSQL, EncodeDateTime(2018, 12, 31, 23, 59, 58, 0)},
        {"20181231", &TTulkInformacao::AsTimeStampSQL, EncodeDate(2018, 12, 31)},
        {"2018-12-31 10:20", &TTulkInformacao::AsTimeStampSQL, EncodeDateTime(2018, 12, 31, 10, 20, 0, 0)},
        {"201812", &TTulkInformacao::AsTimeStampSQL, 0},
    };
    for (const Read& r : reads) {
        const TTulkInformacao i = withText(r.text);
        EXPECT_DOUBLE_EQ((i.*r.view)(), r.expected) << r.text;
    }

    const TDateTime t = EncodeDateTime(2018, 3, 4, 5, 6, 7, 0);
    TTulkInformacao i;
    i.setAsDate(t);
    EXPECT_EQ(i.AsString(), u("04032018"));
    i.setAsTime(t);
    EXPECT_EQ(i.AsString(), u("050607"));
    i.setAsTimeStamp(t);
    EXPECT_EQ(i.AsString(), u("0403050607"));
    i.setAsTimeStampSQL(t);
    EXPECT_EQ(i.AsString(), u("20180304050607"));
    EXPECT_DOUBLE_EQ(i.AsTimeStampSQL(), t);
    i.setAsDate(0);
    EXPECT_EQ(i.AsString(), u(""));
    // A value that is no date stores empty text instead of raising.
    for (double v : {double(NAN), 1e300, -1e9, -693593.9999999999, 2958465.9999999995}) {
        i.setAsString(u("x"));
        i.setAsDate(v);
        EXPECT_EQ(i.AsString(), u("")) << v;
        i.setAsTimeStampSQL(v);
        EXPECT_EQ(i.AsString(), u("")) << v;
        i.setAsTime(v);
        EXPECT_EQ(i.AsString(), u("")) << v;
        i.setAsTimeStamp(v);
        EXPECT_EQ(i.AsString(), u("")) << v;
    }
    // The last milliseconds of the range keep their date.
    struct Edge { double value; const char* date; const char* sql; };
    for (const Edge& e : {Edge{-693593.99999998, "01010001", "00010101235959"},
                          Edge{2958465.99999998, "31129999", "99991231235959"}}) {
        i.setAsDate(e.value);
        EXPECT_EQ(i.AsString(), u(e.date));
        i.setAsTimeStampSQL(e.value);
        EXPECT_EQ(i.AsString(), u(e.sql));
    }
}

namespace {
// Records what it is told in a log that outlives it.
class Probe : public TTulkComponent {
public:
    Probe(const char* name, std::vector<std::string>& log, QObject* owner = nullptr) : TTulkComponent(owner), log_(log) {
        setName(QString::fromLatin1(name));
    }
    ~Probe() override { log_.push_back(Name().toStdString() + " freed"); }
    TTulkComponent* link = nullptr;

protected:
    void Notification(TTulkComponent* c, TOperation op) override {
        if (op != TOperation::opRemove) return;
        if (c == link) link = nullptr;
        log_.push_back(Name().toStdString() + " told");
    }

private:
    std::vector<std::string>& log_;
};
}  // namespace

TEST(TulkComponent, FreeNotificationInBothOrders) {
    for (bool firstGoesFirst : {true, false}) {
        std::vector<std::string> log;
        auto* a = new Probe("a", log);
        auto* b = new Probe("b", log);
        a->link = b;
        b->link = a;
        a->FreeNotification(b);
        Probe* gone = firstGoesFirst ? a : b;
        Probe* stays = firstGoesFirst ? b : a;
        delete gone;
        EXPECT_EQ(stays->link, nullptr);
        delete stays;  // the freed one is not told anything
        const std::string g = firstGoesFirst ? "a" : "b", s = firstGoesFirst ? "b" : "a";
        EXPECT_EQ(log, (std::vector<std::string>{g + " freed", s + " told", s + " freed"}));
    }
}

TEST(TulkComponent, RemovedNotificationIsNotSent) {
    std::vector<std::string> log;
    auto* a = new Probe("a", log);
    auto* b = new Probe("b", log);
    b->FreeNotification(a);
    b->RemoveFreeNotification(a);
    delete a;
    delete b;
    EXPECT_EQ(log, (std::vector<std::string>{"a freed", "b freed"}));
}

TEST(TulkComponent, OwnerFreesWhatItOwns) {
    std::vector<std::string> log;
    auto* owner = new Probe("owner", log);
    auto* c1 = new Probe("c1", log, owner);
    auto* c2 = new Probe("c2", log, owner);
    EXPECT_EQ(c1->Owner(), owner);
    EXPECT_EQ(owner->Components(), (QList<TTulkComponent*>{c1, c2}));
    // Owned components linked to each other and to their owner.
    c1->FreeNotification(c2);
    c2->FreeNotification(owner);

    delete c1;  // an owned component freed early leaves its owner and tells both
    EXPECT_EQ(owner->Components(), (QList<TTulkComponent*>{c2}));
    EXPECT_EQ(log, (std::vector<std::string>{"c1 freed", "c2 told", "owner told"}));

    log.clear();
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"owner freed", "c2 told", "c2 freed"}));
}

TEST(TulkComponent, NameAndAbout) {
    TTulkComponent c;
    c.setName(u("TulkNFe1"));
    EXPECT_EQ(c.Name(), u("TulkNFe1"));
    EXPECT_EQ(c.objectName(), u("TulkNFe1"));
    EXPECT_EQ(c.AboutTulk(), TulkAbout);
    EXPECT_EQ(c.Owner(), nullptr);
}
