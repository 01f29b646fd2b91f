#include "TefFixture.h"

using Componente = TefFixture;

TEST_F(Componente, Settings) {
    EXPECT_THROW(tef->setEsperaSleep(9), ETulkTEFDErro);
    EXPECT_NO_THROW(tef->setEsperaSleep(10));
    EXPECT_NO_THROW(tef->setEsperaSleep(500));
    EXPECT_THROW(tef->setEsperaSleep(501), ETulkTEFDErro);
    tef->TEFGPU()->SetNumVias(3);
    tef->setNumVias(1);
    EXPECT_EQ(tef->TEFGPU()->NumVias(), 3);
    EXPECT_EQ(tef->TEFDial()->NumVias(), 1);
    tef->setPathBackup(QStringLiteral("C:\\TEF\\"));
    EXPECT_EQ(tef->PathBackup(), QStringLiteral("C:\\TEF"));
    EXPECT_FALSE(tef->Inicializado(gpTefGpu));
    EXPECT_EQ(tef->GPAtual(), gpTefGpu);
}

TEST_F(Componente, RequiredEvents) {
    tef->OnInfoECF = nullptr;
    try {
        tef->Inicializar(gpTefDial);
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Evento \"OnInfoECF\" não programado"));
    }
}

TEST_F(Componente, PresetsAndUnsupportedManagers) {
    EXPECT_EQ(tef->TEFDial()->Name(), "TEF_DIAL");
    EXPECT_EQ(tef->TEFDial()->ArqTemp(), "C:\\TEF_DIAL\\req\\intpos.tmp");
    EXPECT_EQ(tef->TEFHiper()->ArqTemp(), "c:\\HiperTEF\\req\\IntPos.tmp");
    EXPECT_EQ(tef->TEFConvCard()->ArqSTS(), "C:\\ger_convenio\\rx\\crtsol.ok");
    EXPECT_THROW(tef->Inicializar(gpVeSPague), ETulkTEFDErro);
    EXPECT_FALSE(tef->TEFVeSPague()->Inicializado());
}

TEST_F(Componente, PrinterEmulation) {
    estado = QStringLiteral("livre");
    EXPECT_EQ(tef->EstadoECF(), QLatin1Char('L'));
    estado = QStringLiteral("X");
    EXPECT_THROW(tef->EstadoECF(), ETulkTEFDECF);
    tef->OnComandaECF = [](TTulkTEFDOperacaoECF, TTulkTEFDResp&, int& ret) { ret = 0; };
    try {
        tef->ComandarECF(opeAbreGerencial);
        FAIL();
    } catch (const ETulkTEFDECF& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao executar Operação: [opeAbreGerencial]"));
    }
    tef->OnComandaECF = [](TTulkTEFDOperacaoECF, TTulkTEFDResp&, int&) {};
    try {
        tef->ComandarECF(opeFechaCupom);
        FAIL();
    } catch (const ETulkTEFDECF& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Operação [opeFechaCupom] não tratada em \"OnComandaECF\""));
    }
    tef->OnInfoECF = [](TTulkTEFDInfoECF, QString& ret) { ret = QStringLiteral("abc"); };
    EXPECT_THROW(tef->InfoECFAsDouble(ineSubTotal), ETulkTEFDErro);
    EXPECT_DOUBLE_EQ(tef->InfoECFAsDouble(ineTotalAPagar, 0), 0.0);
    tef->OnInfoECF = [](TTulkTEFDInfoECF, QString& ret) { ret = QStringLiteral("12.5"); };
    EXPECT_DOUBLE_EQ(tef->InfoECFAsDouble(ineSubTotal), 12.5);
}
