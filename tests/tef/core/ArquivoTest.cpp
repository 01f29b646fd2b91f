/*
 * Pins down the text form of TEF request and response fields: how a key is formatted, how one line
 * is parsed, how a set of fields stays sorted and unique, and which fields a request's setters
 * produce. Most tests compare results in memory, while the TTulkTEFDArquivoFile ones go through
 * real files to cover encoding, line ends and a missing file. Expected bytes are written out in
 * full, so a change in padding, order or line end fails here.
 */
#include "tef/core/TulkTEFDClass.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// The identification is padded to three digits but not cut (1234 stays 1234), while the sequence
// keeps only its first three characters, so 1000 gives 100 and shares a key with sequence 100.
TEST(FormatarChaveCampo, PadsIdentificationAndCutsLongSequences) {
    struct Case { int id, seq; const char* key; };
    for (const Case& c : {Case{1, 0, "001-000"}, Case{899, 103, "899-103"}, Case{29, 1000, "029-100"},
                          Case{7, 1, "007-001"}, Case{1234, 5, "1234-005"}, Case{1, 1234, "001-123"}})
        EXPECT_EQ(FormatarChaveCampo(c.id, c.seq), QString::fromLatin1(c.key)) << c.id << " " << c.seq;
}

TEST(TTulkTEFDLinha, ParsesKeysAndValues) {
    TTulkTEFDLinha l;
    // Only the separator is removed: quotes and inner blanks belong to the value.
    l.setLinha("029-001 = \"  TEXTO \"");
    EXPECT_EQ(l.Identificacao(), 29);
    EXPECT_EQ(l.Sequencia(), 1);
    EXPECT_EQ(l.Informacao().AsString(), QStringLiteral("\"  TEXTO \""));
    // A line without a key reads as 0-0 with no value, yet its raw bytes stay available through
    // Linha.
    l.setLinha("abc");
    EXPECT_EQ(l.Identificacao(), 0);
    EXPECT_EQ(l.Sequencia(), 0);
    EXPECT_EQ(l.Informacao().AsString(), QString());
    EXPECT_EQ(l.Linha(), QByteArray("abc"));
    l.setLinha("1234-005 =");
    EXPECT_EQ(l.Identificacao(), 1234);
    EXPECT_EQ(l.Sequencia(), 5);
    EXPECT_EQ(l.Chave(), QStringLiteral("1234-005"));
    EXPECT_TRUE(l.Informacao().AsString().isEmpty());
    // One blank after the equals sign is part of the separator, so two of the three remain.
    l.setLinha("002-000 =   12");
    EXPECT_EQ(l.Informacao().AsString(), QStringLiteral("  12"));
}

TEST(TTulkTEFDArquivo, WritesOneSortedLinePerKey) {
    TTulkTEFDArquivo a;
    // Keys go in unsorted and 001-000 twice: the later value replaces the earlier one.
    a.GravaInformacao(999, 999, QStringLiteral("0"));
    a.GravaInformacao(0, 0, QStringLiteral("CRT"));
    a.GravaInformacao(1, 0, QStringLiteral("1"));
    a.GravaInformacao(1, 0, QStringLiteral("2"));
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Texto(), QByteArray("000-000 = CRT\r\n001-000 = 2\r\n999-999 = 0\r\n"));
    // Writing an empty value removes the field. A missing field then reads as one blank as text
    // and 0 as a number, so only the index of -1 tells absence from a stored value.
    a.GravaInformacao(0, 0, QString());
    EXPECT_EQ(a.AchaIndiceLinha(0, 0), -1);
    EXPECT_EQ(a.LeInformacao(33, 0).AsString(), QStringLiteral(" "));
    EXPECT_EQ(a.LeInformacao(33, 0).AsInteger(), 0);
    EXPECT_EQ(a.LeInformacao(1, 0).AsInteger(), 2);
}

// A value is one line: a line break inside it must not add a field to the file.
TEST(TTulkTEFDArquivo, LineBreaksInsideAValueBecomeBlanks) {
    struct Case { const char* value; const char* line; };
    // Each break character becomes its own blank, so CR LF gives two, and a value made only of
    // breaks is still written as a field.
    for (const Case& c : {Case{"GASOLINA\r\n510-000 = 1", "509-001 = GASOLINA  510-000 = 1"},
                          Case{"A\nB\rC", "509-001 = A B C"}, Case{"\r\n", "509-001 =   "}}) {
        TTulkTEFDArquivo a;
        a.GravaInformacao(509, 1, QString::fromLatin1(c.value));
        EXPECT_EQ(a.Texto(), QByteArray(c.line) + "\r\n") << c.value;
        EXPECT_EQ(a.AchaIndiceLinha(510, 0), -1);
    }
    // The request's own setters write through the same path.
    TTulkTEFDReq r;
    r.setRede(QStringLiteral("REDE\r\n999-999 = 0"));
    EXPECT_EQ(r.Conteudo().Texto(), QByteArray("010-000 = REDE  999-999 = 0\r\n"));
}

class TTulkTEFDArquivoFile : public testsupport::TempDirTest {};

TEST_F(TTulkTEFDArquivoFile, ReadsAnsiDropsDuplicatesAndKeepsStrangeLines) {
    // Three kinds of line end are mixed on purpose, and the repeated 001-000 line leaves three of
    // the four lines.
    writeFile("a.001", "001-000 = 5\r\nxyz\n001-000 = 5\r030-000 = Cart\xe3o\r\n");
    TTulkTEFDArquivo a;
    a.LeArquivo(path("a.001"));
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.LeInformacao(30, 0).AsString(), QStringLiteral("Cartão"));
    a.GravarArquivo(path("b.001"));
    EXPECT_EQ(readFile("b.001"), QByteArray("001-000 = 5\r\n030-000 = Cart\xe3o\r\nxyz\r\n"));
}

TEST_F(TTulkTEFDArquivoFile, EmptyContentLeavesAnExistingFileAlone) {
    writeFile("a.001", "keep");
    TTulkTEFDArquivo a;
    a.GravarArquivo(path("a.001"), true);
    EXPECT_EQ(readFile("a.001"), QByteArray("keep"));
}

TEST_F(TTulkTEFDArquivoFile, MissingFileRaisesWithTheName) {
    TTulkTEFDArquivo a;
    // This field exists so that the final count of 0 shows that a failed read also drops the
    // earlier content.
    a.GravaInformacao(1, 0, QStringLiteral("1"));
    try {
        a.LeArquivo(path("none"));
        FAIL();
    } catch (const ETulkTEFDArquivo& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo: \r\n") + path("none") + QStringLiteral("\r\nnão encontrado"));
    }
    EXPECT_EQ(a.Count(), 0);
}

TEST(TTulkTEFDReq, SettersWriteTheirFields) {
    TTulkTEFDReq r;
    // Amounts carry no decimal separator and at least three digits, so 0.05 becomes 005. A zero
    // amount removes the field, whereas a zero currency is written as a value.
    r.setValorTotal(0.05);
    EXPECT_EQ(r.Conteudo().LeInformacao(3, 0).AsString(), QStringLiteral("005"));
    r.setValorTotal(0);
    EXPECT_EQ(r.Conteudo().AchaIndiceLinha(3, 0), -1);
    r.setMoeda(0);
    EXPECT_EQ(r.Conteudo().LeInformacao(4, 0).AsString(), QStringLiteral("0"));
    r.setDocumentoVinculado(QStringLiteral("NFC-e 12a3"));
    EXPECT_EQ(r.DocumentoVinculado(), QStringLiteral("123"));
    EXPECT_EQ(r.Conteudo().LeInformacao(2, 0).AsString(), QStringLiteral("123"));
    r.setNSU(QStringLiteral("  77 "));
    EXPECT_EQ(r.NSU(), QStringLiteral("77"));
    r.setDataHoraTransacaoComprovante(EncodeDateTime(2026, 12, 29, 14, 5, 9, 0));
    EXPECT_EQ(r.Conteudo().LeInformacao(22, 0).AsString(), QStringLiteral("29122026"));
    EXPECT_EQ(r.Conteudo().LeInformacao(23, 0).AsString(), QStringLiteral("140509"));
    r.setDataHoraTransacaoComprovante(0);
    EXPECT_EQ(r.Conteudo().AchaIndiceLinha(22, 0), -1);
    EXPECT_EQ(r.Conteudo().AchaIndiceLinha(23, 0), -1);
    r.setID(9);
    r.setHeader(QStringLiteral("CRT"));
    // Clear empties the fields and the ID but leaves the NSU property at 77, so a reused request
    // must have it set again.
    r.Clear();
    EXPECT_EQ(r.Conteudo().Count(), 0);
    EXPECT_EQ(r.ID(), 0);
    EXPECT_EQ(r.NSU(), QStringLiteral("77"));
}
