/*
 * Checks how the numbered fields of a TEF response turn into properties such as approval, voucher
 * copies, payment kind, amounts and instalments, and how pending responses add up to balances.
 * Most cases build their object through decode, which stores raw fields and then converts them in
 * one go. The rest set properties or fields by hand, to check that setters write back into the raw
 * content or that bad values are survived.
 */
#include "tef/core/TulkTEFDClass.h"

#include <gtest/gtest.h>

namespace {

// The reduced-copy flag is set before ConteudoToProperty, so it is already in force when that call
// turns the raw fields into voucher lines.
TTulkTEFDRespTXT decode(std::initializer_list<std::pair<const char*, const char*>> fields, bool reduzida = false) {
    TTulkTEFDRespTXT r;
    for (const auto& [k, v] : fields) r.Conteudo().GravaInformacao(QString::fromLatin1(k), QString::fromLatin1(v));
    r.ViaClienteReduzida = reduzida;
    r.ConteudoToProperty();
    return r;
}

QStringList lines(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l) out << QString::fromLatin1(s);
    return out;
}

}  // namespace

TEST(TTulkTEFDRespTXT, Approval) {
    // Surrounding spaces and the case of the P are ignored. An empty status counts as not
    // approved, so a response without a result never passes for a sale.
    for (const char* s : {" 0 ", "00", "p1", "P1"})
        EXPECT_TRUE(decode({{"009-000", s}}).TransacaoAprovada()) << s;
    for (const char* s : {"", "FF", "1"}) EXPECT_FALSE(decode({{"009-000", s}}).TransacaoAprovada()) << s;
}

TEST(TTulkTEFDRespTXT, VoucherCopies) {
    // With only the general 029 lines, both copies get the same text. Enclosing quotes are
    // stripped, and a lone quote becomes a blank line that still counts among the three.
    auto geral = decode({{"028-000", "3"}, {"029-001", "\"A\""}, {"029-002", "B"}, {"029-003", "\""}});
    EXPECT_EQ(geral.QtdLinhasComprovante, 3);
    EXPECT_EQ(geral.ImagemComprovante1aVia, lines({"A", "B", ""}));
    EXPECT_EQ(geral.ImagemComprovante2aVia, geral.ImagemComprovante1aVia);

    // Here 028-001 says where the first copy ends: of five 029 lines, the first 2 go to it and the
    // remaining 3 to the second copy.
    auto doisEmUm = decode({{"028-001", "2"}, {"029-001", "1"}, {"029-002", "2"}, {"029-003", "3"},
                            {"029-004", "4"}, {"029-005", "5"}});
    EXPECT_EQ(doisEmUm.ImagemComprovante1aVia, lines({"1", "2"}));
    EXPECT_EQ(doisEmUm.ImagemComprovante2aVia, lines({"3", "4", "5"}));

    // Lines dedicated to a copy (713 and 715) win over the general 029 ones. The 711 line is
    // ignored because the reduced copy was not asked for.
    auto dedicadas = decode({{"028-001", "2"}, {"029-001", "1"}, {"029-002", "2"}, {"029-003", "3"},
                             {"712-000", "2"}, {"713-001", "c1"}, {"713-002", "c2"}, {"714-000", "1"},
                             {"715-001", "l1"}, {"710-000", "1"}, {"711-001", "r1"}});
    EXPECT_EQ(dedicadas.ImagemComprovante1aVia, lines({"c1", "c2"}));
    EXPECT_EQ(dedicadas.ImagemComprovante2aVia, lines({"l1"}));
    EXPECT_EQ(dedicadas.QtdLinhasComprovante, 2);

    // With the flag on, the single 711 line beats both 713 and 029, and the line count follows it:
    // 1, not the 2 of 712-000.
    auto reduzida = decode({{"028-000", "1"}, {"029-001", "g"}, {"710-000", "1"}, {"711-001", "r1"},
                            {"712-000", "2"}, {"713-001", "c1"}}, true);
    EXPECT_EQ(reduzida.ImagemComprovante1aVia, lines({"r1"}));
    EXPECT_EQ(reduzida.QtdLinhasComprovante, 1);
}

TEST(TTulkTEFDRespTXT, KindsOfPayment) {
    // The same 017-000 of 0 gives parcADM here, with type 40, but parcLoja for type 11 below, so
    // the transaction type has to be looked at first.
    auto parcAdm = decode({{"011-000", "40"}, {"017-000", "0"}});
    EXPECT_TRUE(parcAdm.Debito);
    EXPECT_FALSE(parcAdm.Credito);
    EXPECT_EQ(parcAdm.TipoOperacao, opParcelado);
    EXPECT_EQ(parcAdm.ParceladoPor, parcADM);

    auto pre = decode({{"011-000", "21"}, {"024-000", "15012027"}});
    EXPECT_EQ(pre.TipoOperacao, opPreDatado);
    EXPECT_EQ(pre.DataPreDatado, EncodeDate(2027, 1, 15));

    // A count of 3 in 018-000 creates no instalments by itself; without any 019 due date the list
    // stays empty.
    auto credito = decode({{"011-000", "11"}, {"017-000", "0"}, {"018-000", "3"}});
    EXPECT_TRUE(credito.Credito);
    EXPECT_EQ(credito.ParceladoPor, parcLoja);
    EXPECT_TRUE(credito.Parcelas.empty());

    // Amounts come in cents, so 500 reads as 5.00. The second instalment has a date but no NSU,
    // which yields a single space rather than an empty string.
    auto parcelas = decode({{"018-000", "2"}, {"019-001", "10012027"}, {"020-001", "500"}, {"019-002", "10022027"}});
    ASSERT_EQ(parcelas.Parcelas.size(), 2u);
    EXPECT_DOUBLE_EQ(parcelas.Parcelas[0].Valor, 5.0);
    EXPECT_EQ(parcelas.Parcelas[1].NSUParcela, QStringLiteral(" "));
}

TEST(TTulkTEFDRespTXT, AmountsAndBackupFields) {
    // 899-103 is added to 003-000: 1000 + 250 cents make 12.50. A lowercase s still counts as
    // sent, and the payment index keeps its leading zero.
    auto r = decode({{"003-000", "1000"}, {"899-103", "250"}, {"899-001", "s"}, {"899-002", "03"},
                     {"022-000", "29122026"}, {"023-000", "101112"}});
    EXPECT_DOUBLE_EQ(r.ValorTotal, 12.50);
    EXPECT_TRUE(r.CNFEnviado());
    EXPECT_EQ(r.IndiceFPG_ECF(), QStringLiteral("03"));
    EXPECT_DOUBLE_EQ(r.DataHoraTransacaoComprovante, EncodeDateTime(2026, 12, 29, 10, 11, 12, 0));

    // The setters must write through to the 899 fields, as the raw content is read back here
    // without any conversion in between.
    TTulkTEFDRespTXT s;
    s.setCNFEnviado(true);
    EXPECT_EQ(s.Conteudo().LeInformacao(899, 1).AsString(), QStringLiteral("S"));
    s.setOrdemPagamento(2);
    EXPECT_EQ(s.Conteudo().LeInformacao(899, 3).AsString(), QStringLiteral("2"));
}

TEST(TTulkTEFDRespostasPendentes, Balances) {
    TTulkTEFDRespostasPendentes p;
    p.setSaldoAPagar(100);
    auto a = std::make_unique<TTulkTEFDRespTXT>();
    a->ValorTotal = 30;
    auto b = std::make_unique<TTulkTEFDRespTXT>();
    b->ValorTotal = 20;
    // A response that already has a payment order no longer lowers the balance: 100 - 30 leaves
    // 70, and the 20 is not taken off.
    b->setOrdemPagamento(1);
    p.Add(std::move(a));
    p.Add(std::move(b));
    EXPECT_DOUBLE_EQ(p.SaldoRestante(), 70.0);

    TTulkTEFDRespostasPendentes q;
    auto c = std::make_unique<TTulkTEFDRespTXT>();
    c->ValorTotal = 50;
    // Cash handed out is not payment, so 50 - 10 gives 40 paid. The discount does not change that
    // total and is reported with its sign turned, as -5.
    c->Saque = 10;
    c->Desconto = 5;
    q.Add(std::move(c));
    EXPECT_DOUBLE_EQ(q.TotalPago(), 40.0);
    EXPECT_DOUBLE_EQ(q.TotalDesconto(), -5.0);
}

// A broken or hostile response file must decode without hanging or crashing.
TEST(TTulkTEFDRespTXT, MalformedFieldsDecodeSafely) {
    // The claimed count of two billion is cut to 999, the highest index a three-digit field suffix
    // can hold, and the date in 019-999 still lands in the last entry.
    auto enorme = decode({{"018-000", "2000000000"}, {"019-001", "10012027"}, {"019-999", "10122027"}});
    ASSERT_EQ(enorme.Parcelas.size(), 999u);
    EXPECT_EQ(enorme.Parcelas.back().Vencimento, EncodeDate(2027, 12, 10));

    TTulkTEFDRespTXT r;
    r.Conteudo().GravaInformacao(6, 0, QString(QChar(0xD83D)));  // a lone surrogate from a UTF-8 file
    // Twenty digits do not fit the ID, which falls back to 0; the negative line count below must
    // not end up as a positive number of lines.
    r.Conteudo().GravaInformacao(1, 0, QStringLiteral("99999999999999999999"));
    r.Conteudo().GravaInformacao(28, 0, QStringLiteral("-5"));
    r.ConteudoToProperty();
    EXPECT_EQ(r.ID, 0);
    EXPECT_LE(r.QtdLinhasComprovante, 0);
}
