/*
 * Checks the check-digit calculation, the document validator, the display masks and the exception
 * classes. The calculator and the validator are objects that are first set up and then run, and
 * their tests reuse one instance, so the order of statements matters there. The masks and the
 * Validar functions that take a document are plain calls, where an empty message means the
 * document is valid. One test reads XML documents from the test data and fails without them.
 */
#include "fiscal/util/TulkDFeException.h"
#include "fiscal/util/TulkDFeUtil.h"
#include "fiscal/util/TulkValidador.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>
#include "tests/fiscal/util/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}

// Weights are dealt from the rightmost digit, going from the first weight to the last and then
// starting over. With 9 falling to 2, nine ones use all eight weights and then 9 again: 44 + 9 =
// 53, remainder 9, digit 2. A non-digit still uses up its weight: "1A1" is 1×2 + 0×3 + 1×4 = 6.
// Under frModulo10 a product above 9 counts as the sum of its digits, so 8×2 adds 7.
TEST(TulkCalcDigito, FormulasAndWeights) {
    TTulkCalcDigito c;
    EXPECT_EQ(c.MultiplicadorInicial, 2);
    EXPECT_EQ(c.MultiplicadorFinal, 9);
    EXPECT_EQ(c.FormulaDigito, frModulo11);

    struct Case { const char* doc; TTulkCalcDigFormula formula; int first, last, current; int sum, mod, digit; };
    const Case cases[] = {
        {"11", frModulo11, 2, 9, 0, 5, 5, 6},           // 1×3 + 1×2
        {"000000000001", frModulo11, 2, 9, 0, 2, 2, 9},  // remainder 2 gives 9
        {"1", frModulo11, 2, 9, 0, 2, 2, 9},
        {"0", frModulo11, 2, 9, 0, 0, 0, 0},             // remainder 0 or 1 gives 0
        {"5", frModulo11, 2, 9, 0, 10, 10, 1},
        {"6", frModulo11, 2, 9, 0, 12, 1, 0},
        {"111111111", frModulo11, 9, 2, 0, 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 9, 53 % 11, 11 - 53 % 11},  // falling weights
        {"11", frModulo11, 2, 9, 5, 11, 0, 0},           // starts at the current weight: 1×6 + 1×5
        {"11", frModulo11, 2, 9, 12, 5, 5, 6},           // a current weight out of range is ignored
        {"1A1", frModulo11, 2, 9, 0, 6, 6, 5},           // a non-digit counts as 0
        {"7992739871", frModulo10, 2, 1, 0, 67, 7, 3},   // Luhn
        {"0", frModulo10, 2, 1, 0, 0, 0, 0},
        {"1", frModulo10PIS, 2, 9, 0, 2, 2, 9},
        {"0", frModulo10PIS, 2, 9, 0, 0, 0, 0},          // 11 - 0 is 10 or more
        {"5", frModulo10PIS, 2, 9, 0, 10, 10, 1},
    };
    // One calculator serves all cases, so each pass sets every input again; a setting left out
    // would carry over from the case before.
    for (const Case& k : cases) {
        c.Documento = u(k.doc);
        c.FormulaDigito = k.formula;
        c.MultiplicadorInicial = k.first;
        c.MultiplicadorFinal = k.last;
        c.MultiplicadorAtual = k.current;
        c.Calcular();
        EXPECT_EQ(c.SomaDigitos(), k.sum) << k.doc;
        EXPECT_EQ(c.ModuloFinal(), k.mod) << k.doc;
        EXPECT_EQ(c.DigitoFinal(), k.digit) << k.doc;
        EXPECT_EQ(c.MultiplicadorAtual, k.current);  // never changed by the calculation
    }
    // The last case leaves frModulo10PIS behind, so the reset shows in the formula.
    c.CalculoPadrao();
    EXPECT_EQ(std::vector<int>({c.MultiplicadorInicial, c.MultiplicadorFinal, c.MultiplicadorAtual, c.FormulaDigito}),
              std::vector<int>({2, 9, 0, frModulo11}));
}

TEST(TulkCalcDigito, SharedAccessKeysCheckOut) {
    const QRegularExpression id(QStringLiteral("Id=\"NFe([0-9]{44})\""));
    for (const char* doc : {"nfce-3.10-homologation.xml", "nfce-4.00-production.xml", "nfe-4.00-unwrapped.xml"}) {
        const QString xml = QString::fromUtf8(testsupport::testDataFile(u("nfe/documents/") + u(doc)));
        const auto m = id.match(xml);
        ASSERT_TRUE(m.hasMatch()) << doc;
        const QString key = m.captured(1);
        TTulkCalcDigito c;
        // The last of the key's 44 digits checks the 43 before it, with the calculator's default
        // settings.
        c.Documento = key.left(43);
        c.Calcular();
        EXPECT_EQ(QString::number(c.DigitoFinal()), key.right(1)) << doc;
        EXPECT_EQ(ValidarCNPJ(key.mid(6, 14)), u("")) << doc;  // the issuer's CNPJ inside the key
        // The 43rd digit has weight 2, so raising it by one moves the sum by 2, and turning 9 into
        // 0 moves it by -18. Neither shift can leave the check digit as it was, not even through
        // remainders 0 and 1, which both give 0.
        c.Documento = key.left(42) + QLatin1Char(key.at(42) == QLatin1Char('9') ? '0' : char(key.at(42).unicode() + 1));
        c.Calcular();
        EXPECT_NE(QString::number(c.DigitoFinal()), key.right(1)) << doc;
    }
}

// The checks run in order: the characters "./-" are removed, then come emptiness, the form of 14
// digits, and the check digits. That is why "./-" counts as empty, while blanks stay in and make
// the form wrong.
TEST(TulkValidador, CnpjMessages) {
    struct Case { const char* doc; const char* message; };
    const Case cases[] = {
        {"10.422.724/0001-87", ""},
        {"10422724000187", ""},
        {"10422724000188", "CNPJ inválido."},
        {"10422724000197", "CNPJ inválido."},  // first check digit wrong
        {"00000000000000", "CNPJ inválido."},
        {"", "CNPJ não pode ser vazio."},
        {"./-", "CNPJ não pode ser vazio."},
        {"1042272400018", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {"104227240001870", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {"10 422 724 0001 87", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {"1042272400018A", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {"1042272400018²", "CNPJ deve ter 14 dígitos. (Apenas números)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidarCNPJ(u(c.doc)), u(c.message)) << c.doc;
}

TEST(TulkValidador, SettingsAndState) {
    TTulkValidador v;
    EXPECT_EQ(v.TipoDocto(), docCPF);
    EXPECT_EQ(v.IgnorarChar(), u("./-"));
    EXPECT_FALSE(v.PermiteVazio() || v.RaiseExcept() || v.AjustarTamanho() || v.ExibeDigitoCorreto());
    v.setTipoDocto(docCNPJ);

    // The punctuation is removed on setting, but the message only says that Validar has not run
    // yet.
    v.setDocumento(u("10.422.724/0001-88"));
    EXPECT_EQ(v.DoctoValidado(), u("10422724000188"));
    EXPECT_EQ(v.MsgErro(), u("Função Validar não foi chamada"));
    EXPECT_EQ(v.DigitoCalculado(), u(""));

    v.setExibeDigitoCorreto(true);
    QStringList told;
    // The callback receives the same text that MsgErro returns afterwards.
    v.OnMsgErro = [&](const QString& m) { told << m; };
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u("CNPJ inválido... Digito calculado: 87"));
    EXPECT_EQ(v.DigitoCalculado(), u("87"));
    EXPECT_EQ(told, QStringList({v.MsgErro()}));

    v.setDocumento(u("10.422.724/0001-88"));  // the same value changes nothing
    EXPECT_EQ(v.DigitoCalculado(), u("87"));

    // With this setting a failure leaves Validar as an exception, so the line after the call is
    // reached only if nothing was thrown.
    v.setRaiseExcept(true);
    try {
        v.Validar();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u("CNPJ inválido... Digito calculado: 87"));
    }

    v.setRaiseExcept(false);
    v.setDocumento(u("422724000187"));
    EXPECT_FALSE(v.Validar());
    // Short numbers are now filled with zeros on the left to 14 digits. This recovers a number
    // that lost its leading zero, as 6929383000163 did, but it can't make a wrong one valid.
    v.setAjustarTamanho(true);
    EXPECT_FALSE(v.Validar());  // "00422724000187" has other check digits
    v.setDocumento(u("6929383000163"));
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.DoctoValidado(), u("06929383000163"));
    EXPECT_EQ(v.MsgErro(), u(""));

    // AjustarTamanho is still on, yet the empty document is accepted as empty; filled up to
    // fourteen zeros it would be refused.
    v.setDocumento(u(""));
    v.setPermiteVazio(true);
    EXPECT_TRUE(v.Validar());
}

TEST(TulkValidador, OtherKinds) {
    EXPECT_EQ(ValidarDocumento(docCPF, u("")), u("CPF não pode ser vazio."));
    EXPECT_EQ(ValidarDocumento(docInscEst, u(""), u("PR")), u("Inscrição Estadual não pode ser vazio."));
    // Emptiness is tested before the kind, so even an unknown kind gets a message here. With
    // content, the kinds in the loop below throw instead of returning one.
    EXPECT_EQ(ValidarDocumento(static_cast<TTulkValTipoDocto>(99), u("")), u("Documento não pode ser vazio."));
    for (TTulkValTipoDocto k : {docCPF, docEmail, docGTIN, static_cast<TTulkValTipoDocto>(99)}) {
        try {
            ValidarDocumento(k, u("123"));
            ADD_FAILURE() << "no exception for kind " << k;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), u("Tipo de documento informado inválido!"));
        }
    }
    // How a document is cleaned depends on the kind, so the kind is set before the document each
    // time.
    TTulkValidador v;
    v.setTipoDocto(docEmail);
    v.setDocumento(u("  a.b-c@x.com \x01"));
    EXPECT_EQ(v.DoctoValidado(), u("a.b-c@x.com"));  // an e-mail only loses its blanks
    v.setDocumento(u("a@x.com\u00A0"));
    EXPECT_EQ(v.DoctoValidado(), u("a@x.com\u00A0"));
    v.setTipoDocto(docCPF);
    // For this kind the punctuation goes and letters are turned to capitals, not dropped.
    v.setDocumento(u("abc.def-1"));
    EXPECT_EQ(v.DoctoValidado(), u("ABCDEF1"));
}

// AplicarMascara fills the "*" places from the right: missing characters become zeros and surplus
// ones are lost on the left. The CPF mask instead keeps the first 11 digits of a longer text.
TEST(TulkMascaras, Masks) {
    struct Case { QString got; const char* expected; };
    // A CEP of up to five digits is taken as the first part: 123 becomes 00123 and gets "-000".
    // Seven digits are a whole one short of a leading zero. In MascararCNPJouCPF 13 digits still
    // count as a CPF and are cut to 11; 14 make a CNPJ.
    const Case cases[] = {
        {AplicarMascara(u("12345"), u("****-****")), "0001-2345"},
        {AplicarMascara(u("1234567890"), u("****-****")), "3456-7890"},
        {AplicarMascara(u(" 12 "), u("(**)")), "(12)"},
        {AplicarMascara(u("\x01" "12\x1F"), u("(**)")), "(12)"},             // controls are trimmed too
        {AplicarMascara(u("12\u00A0"), u("(***)")), "(12\u00A0)"},          // a no-break space is no blank
        {AplicarMascara(u(""), u("")), ""},
        {MascararCPF(u("123.456.789-09")), "123.456.789-09"},
        {MascararCPF(u("1234567890123")), "123.456.789-01"},
        {MascararCNPJ(u("123")), "00.000.000/0001-23"},
        {MascararCNPJ(u("10422724000187")), "10.422.724/0001-87"},
        {MascararCNPJouCPF(u("")), ""},
        {MascararCNPJouCPF(u("abc")), ""},
        {MascararCNPJouCPF(u("1234567890")), "012.345.678-90"},
        {MascararCNPJouCPF(u("1234567890123")), "123.456.789-01"},
        {MascararCNPJouCPF(u("10422724000187")), "10.422.724/0001-87"},
        {MascararCEP(u("86050-100")), "86050-100"},
        {MascararCEP(u("123456789")), "12345-678"},
        {MascararCEP(u("123")), "00123-000"},
        {MascararCEP(u("1234567")), "01234-567"},
        {MascararCEPInteiro(4207040), "04207-040"},
        {MascararCEPInteiro(86050), "86050-000"},
        {MascararCEPInteiro(0), "00000-000"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, u(c.expected));
}

// 55043999887766 is read as country 55, a dropped 0, area 43 and the number 99988-7766. The 0800
// form has to be recognised before a leading zero is dropped, or 08001234567 would come out with
// area 80. Digits that are all zero give an empty text, and an area longer than two digits keeps
// its first two.
TEST(TulkMascaras, Telephone) {
    struct Case { const char* phone; const char* area; const char* expected; };
    const Case cases[] = {
        {"4332624001", "", "(43)3262-4001"},
        {"(43) 3262-4001", "", "(43)3262-4001"},
        {"04332624001", "", "(43)3262-4001"},
        {"08001234567", "", "0800-123-4567"},
        {"4300123456", "", "(43)0012-3456"},    // "00" but no leading "0": a normal number
        {"43999887766", "", "(43)99988-7766"},
        {"554332624001", "", "+55(43)3262-4001"},
        {"55043999887766", "", "+55(43)99988-7766"},
        {"999887766", "", "99988-7766"},
        {"12345", "", "0001-2345"},
        {"0000", "", ""},
        {"sem número", "", ""},
        {"32624001", "11", "(11)3262-4001"},
        {"32624001", "119", "(11)3262-4001"},
    };
    for (const Case& c : cases) EXPECT_EQ(MascararTelefone(u(c.phone), u(c.area)), u(c.expected)) << c.phone;
}

TEST(TulkDFeUtil, KeysNumbersAndSignature) {
    const QString grouped = u("4117 0410 4227 2400 0187 6500 1000 0000 0710 0001 2588");
    EXPECT_EQ(MascararChaveAcesso(u("41170410422724000187650010000000071000012588")), grouped);
    // Only digits are kept before grouping by four, so masking a key that is already grouped
    // changes nothing.
    EXPECT_EQ(MascararChaveAcesso(grouped), grouped);
    EXPECT_EQ(MascararChaveAcesso(u("4117.0410 4227-2400 0187 6500 1000 0000 0710 0001 2588")), grouped);
    EXPECT_EQ(MascararChaveAcesso(u("12345")), u("1234 5"));
    EXPECT_EQ(MascararChaveAcesso(u("7")), u("7"));
    EXPECT_EQ(MascararChaveAcesso(u("NFe")), u(""));

    EXPECT_EQ(MascararNumeroDocumento(u("1234")), u("000.001.234"));
    EXPECT_EQ(MascararNumeroDocumento(u("")), u("000.000.000"));
    // A tenth digit is cut from the end, while short numbers are filled with zeros on the left.
    EXPECT_EQ(MascararNumeroDocumento(u("1234567890")), u("123.456.789"));
    EXPECT_EQ(MascararNumeroDocumento(u(" 7 ")), u("000.000.007"));

    // The opening tag alone is enough: the result tells that a signature is present, not that it
    // is valid.
    EXPECT_TRUE(ContemAssinatura(u("<NFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    EXPECT_FALSE(ContemAssinatura(u("<NFe><infNFe/></NFe>")));
}

TEST(TulkDFeException, Hierarchy) {
    try {
        throw ETulkNFeException(u("Falha ao ler a NF-e"));
    } catch (const ETulkDFeException& e) {
        // Catching by reference keeps the thrown type, so className still names the derived class.
        EXPECT_EQ(e.message(), u("Falha ao ler a NF-e"));
        EXPECT_STREQ(e.className(), "ETulkNFeException");
    }
    const ETulkDFeException def = ETulkDFeException::CreateDef(u("Configuração inválida"));
    EXPECT_EQ(def.message(), u("Configuração inválida"));
    EXPECT_STREQ(def.className(), "ETulkDFeException");
    const Exception& base = def;
    // Through the base class, what() gives the message as UTF-8 bytes, accents included.
    EXPECT_STREQ(base.what(), "Configuração inválida");
}
