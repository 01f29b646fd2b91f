/*
 * Checks the text TTulkNFe builds for printed documents, namely the QR code address, the consult
 * address and the numeric contingency key, and its two-way link with a DANFE component. The QR
 * code tests join a base address read from the carried table to a literal tail ending in a hash,
 * so they show both which key was chosen and exactly which text was hashed. The fixture supplies
 * the token and pins the process-wide time zone, because both enter the result.
 */
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "fiscal/component/TulkServicos.h"
#include "tests/fiscal/component/FakeDanfe.h"
#include "tests/fiscal/util/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The token enters each QR code hash, so changing this text invalidates the literal hashes
// expected below.
const QString kCSC = QStringLiteral("SEU-CODIGO-CSC-CONTRIBUINTE-36-CARACTERES");
// The QR code carries the hexadecimal of these characters as text, not of the bytes they encode:
// "yzGY" becomes 797a4759.
const QString kDigest = QStringLiteral("yzGYhUx1/XYYzksWB+fPR3Qc50c=");

class TulkNFeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The workstation's offset would follow the test machine: pin it.
        FusoHorarioGlobal().ModoDeteccao = tzManual;
        FusoHorarioGlobal().TimeZoneStr = QStringLiteral("-03:00");
        nfe.Configuracoes().Geral().CSC = kCSC;
        nfe.Configuracoes().Geral().IdCSC = QStringLiteral("000001");
    }
    // The time zone settings are global, so they are put back for whatever test runs next.
    void TearDown() override {
        FusoHorarioGlobal().ModoDeteccao = tzSistema;
        FusoHorarioGlobal().TimeZoneStr.clear();
    }
    // Reads one exact key with no version fallback, so each expectation states which key the
    // component must settle on.
    static QString endereco(const char* secao, const char* chave) {
        return IniFile::fromText(RecursoBruto(QStringLiteral("TulkNFeServicos"))).readString(secao, chave);
    }
    // Fixes the amounts: 609000 and 127500 are scaled by 10000, giving the 60.90 and 12.75 seen in
    // the expected text.
    QString qr(int cuf, const QString& chave, const QString& dest, TDateTime quando, double versao,
               TqznTipoAmbiente amb = taProducao) {
        return nfe.GetURLQRCode(cuf, amb, chave, dest, quando, Currency::fromScaled(609000),
                                Currency::fromScaled(127500), kDigest, versao);
    }

    TTulkNFe nfe;
};

TEST_F(TulkNFeTest, QrCodeVersion2MatchesThePublishedHashes) {
    const TDateTime dia2 = EncodeDateTime(2017, 8, 2, 10, 0, 0, 0);
    // Online: key, version, environment and token only.
    EXPECT_EQ(qr(35, QStringLiteral("28170800156225000131650110000151341562040824"), QString(), dia2, 4.0),
              endereco("NFCe_SP_P", "URL-QRCode_1.00") +
                  "?p=28170800156225000131650110000151341562040824|2|1|1|DC6AE2C2B9A992BE59679AC365E29922DE6B7511");
    // Offline (emission type 9 in a valid key): day, total and digest too, the digest's
    // hexadecimal in lower case for SP and in upper case for SE.
    const QString offline = QStringLiteral("28170800156225000131650110000151349562040823");
    // The 35th digit of the key is 9 here and 1 in the online key. The last digit has to agree
    // with the rest: the weighted sum of the first 43 digits is 602, 602 mod 11 is 8, and 11 - 8
    // gives 3.
    EXPECT_EQ(qr(35, offline, QString(), dia2, 4.0),
              endereco("NFCe_SP_P", "URL-QRCode_1.00") + "?p=" + offline +
                  "|2|1|02|60.90|797a4759685578312f5859597a6b7357422b6650523351633530633d|1|"
                  "EDA1AF5B42FC3ECCB372477BEF5F9EBBE7D14D84");
    // The inputs are the same apart from the state. The letter case of the digest is part of the
    // hashed text, so the whole hash changes with it.
    EXPECT_EQ(qr(28, offline, QString(), dia2, 4.0),
              endereco("NFCe_SE_P", "URL-QRCode") + "?p=" + offline +
                  "|2|1|02|60.90|797A4759685578312F5859597A6B7357422B6650523351633530633D|1|"
                  "E690FE13298BA55EA5704A886AA0961A1C4A6E8D");
}

TEST_F(TulkNFeTest, QrCodeVersion1MatchesThePublishedHash) {
    const TDateTime emissao = EncodeDateTime(2014, 3, 18, 10, 55, 33, 0);
    const QString chave = QStringLiteral("NFe28140300156225000131650110000151341562040824");
    // The "NFe" prefix of the key and the spaces around the customer's number must not reach the
    // address. dhEmi is the hexadecimal of 2014-03-18T10:55:33-03:00, which is why the fixture
    // pins the offset.
    EXPECT_EQ(qr(35, chave, QStringLiteral(" 13017959000181 "), emissao, 3.10),
              endereco("NFCe_SP_P", "URL-QRCode") +
                  "?chNFe=28140300156225000131650110000151341562040824&nVersao=100&tpAmb=1&cDest=13017959000181"
                  "&dhEmi=323031342d30332d31385431303a35353a33332d30333a3030&vNF=60.90&vICMS=12.75"
                  "&digVal=797a4759685578312f5859597a6b7357422b6650523351633530633d&cIdToken=000001"
                  "&cHashQRCode=329F9D7B9FC5650372C1B2699AB88E9E22E0D33A");

    // No customer: no cDest at all; another state: upper-case hexadecimal.
    const QString semDest = qr(33, chave, QString(), emissao, 3.10, taHomologacao);
    EXPECT_FALSE(semDest.contains("cDest"));
    EXPECT_TRUE(semDest.startsWith(endereco("NFCe_RJ_H", "URL-QRCode") + "?chNFe="));
    EXPECT_TRUE(semDest.contains("&tpAmb=2&dhEmi=323031342D30332D"));
    EXPECT_TRUE(semDest.contains("&digVal=797A4759"));
}

TEST_F(TulkNFeTest, QrCodeTokenAndBaseUrlForms) {
    const TDateTime emissao = EncodeDateTime(2019, 1, 5, 8, 0, 0, 0);
    const QString chave = QStringLiteral("28170800156225000131650110000151341562040824");
    // Without a token number the older layout writes six zeros, the newer one a single 0.
    nfe.Configuracoes().Geral().IdCSC.clear();
    EXPECT_TRUE(qr(35, chave, QString(), emissao, 3.10).contains("&cIdToken=000000&cHashQRCode="));
    EXPECT_TRUE(qr(35, chave, QString(), emissao, 4.00).contains("|2|1|0|"));
    // Seven digits do not fit the six-digit field, and the last six are kept.
    nfe.Configuracoes().Geral().IdCSC = QStringLiteral("1234567");
    EXPECT_TRUE(qr(35, chave, QString(), emissao, 3.10).contains("&cIdToken=234567&"));

    // A base that already carries "?" (or "?p="): the parameters follow it.
    TTulkNFe outro;
    // Params supplies the table as lines of text, set before this component's first lookup. The
    // first base already has a parameter, so the next is joined with "&"; the second ends in
    // "?p=", so the key follows directly.
    outro.Configuracoes().WebServices().Params =
        QStringList{"[NFCe_SP_P]", "URL-QRCode=http://q/x?a=1", "URL-QRCode_2.00=http://q/y?p="};
    const Currency zero;
    EXPECT_TRUE(outro.GetURLQRCode(35, taProducao, chave, QString(), emissao, zero, zero, kDigest, 3.10)
                    .startsWith("http://q/x?a=1&chNFe="));
    EXPECT_TRUE(outro.GetURLQRCode(35, taProducao, chave, QString(), emissao, zero, zero, kDigest, 4.00)
                    .startsWith("http://q/y?p=" + chave + "|2|1|"));
}

TEST_F(TulkNFeTest, EmptyCscUsesTheStandInFromTheKey) {
    const TDateTime emissao = EncodeDateTime(2019, 1, 5, 8, 0, 0, 0);
    const QString chave = QStringLiteral("28170800156225000131650110000151341562040824");
    nfe.Configuracoes().Geral().CSC.clear();
    const QString comSubstituto = qr(35, chave, QString(), emissao, 4.00);
    // With no CSC the hash must equal the one for this spelled-out token. Its first part matches
    // digits 7 to 14 of the key, and 17 is the year in digits 3 and 4.
    nfe.Configuracoes().Geral().CSC = QStringLiteral("00156225") + "00" + "17";
    EXPECT_EQ(qr(35, chave, QString(), emissao, 4.00), comSubstituto);
    // Cleared again so that the constant set next can take effect in the built token.
    nfe.Configuracoes().Geral().CSC.clear();
    nfe.Configuracoes().Geral().ConstanteCSCSubstituto = QStringLiteral("42");
    EXPECT_NE(qr(35, chave, QString(), emissao, 4.00), comSubstituto);
}

TEST_F(TulkNFeTest, QrCodeVersionAndConsultUrl) {
    // The document layout decides: 3.10 gives veqr000 even when 2.00 is asked for, and 4.00 raises
    // the older settings to veqr200.
    EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr200, ve310), veqr000);
    EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr000, ve400), veqr200);
    EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr100, ve400), veqr200);
    // SP has no 2.00 consult key, so 1.00 answers; RJ has one and uses it. Under 3.10 RJ falls
    // back to the bare key, as the version asked for is then lower.
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taProducao, 4.00), endereco("NFCe_SP_P", "URL-ConsultaNFCe_1.00"));
    EXPECT_EQ(nfe.GetURLConsultaNFCe(33, taHomologacao, 4.00), endereco("NFCe_RJ_H", "URL-ConsultaNFCe_2.00"));
    EXPECT_EQ(nfe.GetURLConsultaNFCe(33, taHomologacao, 3.10), endereco("NFCe_RJ_H", "URL-ConsultaNFCe"));
    try {
        // 99 matches no state, which leaves the state name empty and fails in the lookup itself.
        nfe.GetURLConsultaNFCe(99, taProducao, 4.00);
        FAIL();
    } catch (const ETulkDFeException& e) {
        EXPECT_EQ(e.message(), "UF não pode ser vazia");
    }
}

TEST_F(TulkNFeTest, ContingencyKey) {
    TNFe doc;
    doc.Ide.tpNF = tnSaida;
    doc.Ide.tpEmis = teContingencia;
    doc.Ide.dEmi = EncodeDateTime(2019, 3, 7, 15, 0, 0, 0);
    doc.Dest.EnderDest.cMun = 3550308;
    doc.Emit.EnderEmit.cMun = 4106902;
    doc.Dest.CNPJCPF = QStringLiteral(" 12345678909 ");
    doc.Total.ICMSTot.vNF = Currency::fromScaled(12345600);
    doc.Total.ICMSTot.vST = Currency::fromInt(1);
    // Reads as 35 (start of the customer's municipality), 2 (emission type), the customer's number
    // in 14 digits, 1234.56 as 14 digits of cents, 2 for no ICMS, 1 for ST present, day 07 and
    // check digit 4. The weighted sum of the first 35 digits is 502, 502 mod 11 is 7, and 11 - 7
    // is 4.
    EXPECT_EQ(nfe.GerarChaveContingencia(doc), "352000123456789090000000012345621074");

    doc.Ide.tpNF = tnEntrada;
    doc.Ide.tpEmis = teOffLine;
    // An incoming document takes the emitter's municipality, hence 41, and this emission type is
    // written as 0.
    EXPECT_TRUE(nfe.GerarChaveContingencia(doc).startsWith("410"));

    // Foreign customer; 10.005 goes to the even cent.
    doc.Dest.EnderDest.UF = QStringLiteral("EX");
    doc.Ide.tpEmis = teNormal;
    doc.Ide.dEmi = EncodeDate(2019, 3, 31);
    doc.Total.ICMSTot.vNF = Currency::fromScaled(100050);
    doc.Total.ICMSTot.vICMS = Currency::fromInt(1);
    doc.Total.ICMSTot.vST = Currency();
    // 99 replaces the municipality and the customer's number becomes zeros, though CNPJCPF is
    // still filled in. The flags are now 1 for ICMS and 2 for no ST.
    EXPECT_EQ(nfe.GerarChaveContingencia(doc), "99000000000000000000000000010001231" "3");

    // A one-digit municipality: a shorter key with check digit 0.
    doc.Dest.EnderDest.UF = QStringLiteral("SP");
    doc.Emit.EnderEmit.cMun = 5;
    const QString curta = nfe.GerarChaveContingencia(doc);
    EXPECT_EQ(curta.size(), 35);
    EXPECT_TRUE(curta.endsWith('0'));
}

TEST_F(TulkNFeTest, DanfeLinksBothWaysAndUnlinksOnFree) {
    FakeDanfe a, b;
    nfe.setDANFE(&a);
    EXPECT_EQ(nfe.DANFE(), &a);
    EXPECT_EQ(a.TulkNFe(), &nfe);
    // Setting the same component twice must not break the link.
    nfe.setDANFE(&a);
    EXPECT_EQ(a.TulkNFe(), &nfe);
    nfe.setDANFE(&b);
    EXPECT_EQ(nfe.DANFE(), &b);
    EXPECT_EQ(a.TulkNFe(), nullptr);
    EXPECT_EQ(b.TulkNFe(), &nfe);
    // Linking from the other side must also release the DANFE linked until then.
    a.setTulkNFe(&nfe);
    EXPECT_EQ(nfe.DANFE(), &a);
    EXPECT_EQ(b.TulkNFe(), nullptr);

    TTulkDFe outro;
    try {
        b.setTulkNFe(&outro);
        FAIL();
    } catch (const ETulkNFeException& e) {
        EXPECT_EQ(e.message(), "TulkDANFE.NFE deve ser do tipo TTulkNFe");
    }
    {
        // Destroyed at the end of the block while still linked, so the component must not be left
        // with a dangling pointer.
        FakeDanfe c;
        nfe.setDANFE(&c);
    }
    EXPECT_EQ(nfe.DANFE(), nullptr);
    // The opposite order: here the component goes first and the DANFE has to forget it.
    auto* efemero = new TTulkNFe;
    b.setTulkNFe(efemero);
    delete efemero;
    EXPECT_EQ(b.TulkNFe(), nullptr);
}

}  // namespace
