#pragma once
// The TicketCar fleet-card manager: a program started for every request, numbered-field
// request, status and response files.
#include "tef/clients/TulkTEFDBanese.h"

using TTulkTEFDTicketCarObtemDadosVenda = std::function<void(
    int& NumGNF, int& NumCOO, int& NumCNF, int& CodProduto, int& IndProdServ, int& IndISS, int& PosTotalizador,
    QString& CodTCS, QString& DescricaoProduto, double& QuantProduto, double& VlrDesconto, double& VlrUnitario)>;
using TTulkTEFDTicketCarObtemListaProdutos = std::function<void(QStringList& ListaProdutos)>;

class TTulkTEFDRespTicketCar : public TTulkTEFDRespBanese {
protected:
    bool decodificaParcelamento() const override { return false; }
};

class TTulkTEFDTicketCar : public TTulkTEFDClass {
public:
    explicit TTulkTEFDTicketCar(QObject* AOwner);

    QString ArqReq() const { return fArqReq; }
    void setArqReq(const QString& v);
    QString ArqTemp() const { return fArqTemp; }
    void setArqTemp(const QString& v);
    QString ArqSTS() const { return fArqSTS; }
    void setArqSTS(const QString& v);
    QString ArqResp() const { return fArqResp; }
    void setArqResp(const QString& v);
    QString GPExeName() const { return fGPExeName; }
    void setGPExeName(const QString& v) { fGPExeName = v; }
    int NumLoja = 0;
    int NumCaixa = 0;
    bool AtualizaPrecos = false;
    TTulkTEFDTicketCarObtemDadosVenda OnObtemDadosVenda;
    TTulkTEFDTicketCarObtemListaProdutos OnObtemListaProdutos;

    // The base's flag is not reachable from here; this one guards this client's waits.
    bool AguardandoResposta() const { return fAguardando; }
    TTulkTEFDArquivo& Status() { return fStatus; }
    TTulkTEFDArquivo& Resposta() { return fResposta; }

    using TTulkTEFDClass::CNC;
    using TTulkTEFDClass::CNF;
    using TTulkTEFDClass::NCN;
    bool ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) override;
    void AtivarGP() override;
    void VerificaAtivo() override {}
    bool ADM() override;
    bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
             int Moeda = 0) override;
    bool CHQ(double, const QString&, const QString&, const QString&, char, const QString&, TDateTime,
             const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
             const QString&, const QString&) override {
        return false;
    }
    void NCN(const QString&, const QString&, const QString&, double = 0, const QString& = QString()) override {}
    void CNF(const QString&, const QString&, const QString&, const QString& = QString()) override {}
    bool CNC(const QString&, const QString&, TDateTime, double) override { return true; }

private:
    QByteArray requisicao(const QString& header, double valor);
    bool enviarRequisicao(const QString& header, double valor);
    bool transacao(const QString& header, double valor);
    void imprimirComprovante(const QStringList& linhas);

    QString fArqReq, fArqTemp, fArqSTS, fArqResp, fGPExeName;
    TTulkTEFDArquivo fStatus, fResposta;
    bool fAguardando = false;
};

// Makes the TEF component create this client for gpTicketCar and decode its pending responses.
void RegistrarTEFDTicketCar();
