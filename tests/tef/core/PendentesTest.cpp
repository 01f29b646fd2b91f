#include "TefFixture.h"

class Pendentes : public TefFixture {
protected:
    void SetUp() override {
        TefFixture::SetUp();
        sim->setRoteiro([](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, p.count("012-000") ? p.at("012-000") : "1"); });
    }
};

TEST_F(Pendentes, NothingToRecoverCancelsNothing) {
    int chamadas = 0, itens = -1;
    tef->OnDepoisCancelarTransacoes = [&](TTulkTEFDRespostasPendentes& l) {
        ++chamadas;
        itens = l.Count();
    };
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(itens, 0);
    EXPECT_TRUE(mensagens.isEmpty());
    EXPECT_TRUE(acoes().isEmpty());
}

TEST_F(Pendentes, UnconfirmedFirstNewestFirstThenConfirmedInOrder) {
    backup(1, "CRT", "N1", true);
    backup(2, "CRT", "N2", false);
    backup(3, "CRT", "N3", true);
    backup(4, "CRT", "N4", false);
    backup(5, "CHQ", "N5", true);
    tef->Inicializar(gpTefDial);
    // A cancellation with a voucher prints it as a report and is then confirmed.
    EXPECT_EQ(acoes(), (QStringList{"NCN N4", "NCN N2", "CNC N1", "CNF N1", "CNC N3", "CNF N3", "NCN N5"}));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Pendentes, SameTransactionTwiceIsUndoneOnce) {
    backup(1, "CRT", "N1", false);
    backup(2, "CRT", "N1", false);
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), QStringList{"NCN N1"});
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Pendentes, LeftoverRefusedResponseIsOnlyDeleted) {
    for (const char* status : {"ff", "101"}) {
        writeFile("TEF_DIAL/resp/intpos.001",
                  QByteArray("000-000 = CRT\r\n001-000 = 1\r\n009-000 = ") + status + "\r\n999-999 = 0\r\n");
        tef->Inicializar(gpTefDial);
        EXPECT_TRUE(acoes().isEmpty()) << status;
        EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
        tef->DesInicializar(gpTefDial);
    }
}

TEST_F(Pendentes, RefusedCancellationOfAConfirmedPaymentKeepsTheBackup) {
    backup(1, "CRT", "N1", true);
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        return SimuladorGP::Resposta{{"000-000", p.at("000-000")}, {"001-000", p.at("001-000")},
                                     {"009-000", "12"}, {"999-999", "0"}};
    });
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), (QStringList{"CNC N1", "CNC N1", "CNC N1"}));
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
}

TEST_F(Pendentes, ManagerDownLeavesTheBackupForTheNextStart) {
    backup(1, "CRT", "N1", false);
    sim->ativo = false;
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
    EXPECT_TRUE(tef->Inicializado(gpTefDial));
}

TEST_F(Pendentes, BackupNamesFillTheFirstGap) {
    tef->Inicializar(gpTefDial);
    backup(1, "CRT", "N1", false);
    backup(3, "CRT", "N3", false);
    tef->Resp().Conteudo().GravaInformacao(0, 0, QStringLiteral("CRT"));
    const QString nome = tef->TEF().CopiarResposta();
    EXPECT_EQ(nome, path("TEF") + QStringLiteral("\\Tulk_TEF_DIAL_002.tef"));
    EXPECT_TRUE(readFile("TEF/Tulk_TEF_DIAL_002.tef").startsWith("000-000 = CRT\r\n"));
    EXPECT_EQ(tef->Resp().ArqBackup(), nome);
}

TEST_F(Pendentes, SecondCardConfirmsTheFirstWhenSeveralCardsPay) {
    tef->setMultiplosCartoes(true);
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(20.0, "01", "5"));
    ASSERT_TRUE(tef->CRT(30.0, "01", "5"));
    EXPECT_EQ(acoes(), (QStringList{"CRT ", "CNF 1", "CRT "}));
    // The first card's backup now says it was confirmed.
    TTulkTEFDRespTXT primeiro;
    primeiro.LeArquivo(tef->RespostasPendentes().Objects(0)->ArqBackup());
    EXPECT_TRUE(primeiro.CNFEnviado());
    EXPECT_DOUBLE_EQ(tef->RespostasPendentes().SaldoRestante(), 0.0);
}

class BackupDeletedOnSecondTry : public tef::FileSystem {
public:
    bool remove(const QString& name) override {
        if (name.contains(QLatin1String("Tulk_")) && exists(name) && falhas++ == 0) return false;
        return FileSystem::remove(name);
    }
    int falhas = 0;
};

TEST_F(Pendentes, RecoveredBackupThatResistsDeletionIsConfirmedOnce) {
    backup(1, "CRT", "N1", false);
    estado = QStringLiteral("L");
    tef->ConfirmarAntesDosComprovantes = true;
    int itens = -1;
    tef->OnDepoisConfirmarTransacoes = [&](TTulkTEFDRespostasPendentes& l) { itens = l.Count(); };
    BackupDeletedOnSecondTry files;
    tef::setFileSystem(&files);
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), QStringList{"CNF N1"});
    EXPECT_EQ(itens, 1);
    EXPECT_EQ(mensagens.last().second, QStringLiteral("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n"
                                                      "NSU: N1\r\n\r\n(Para Cielo utilizar os 6 últimos dígitos.)"));
    EXPECT_TRUE(backups().isEmpty());
}
