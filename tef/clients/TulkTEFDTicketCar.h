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

class TTulkTEFDTicketCar : public TTulkTEFDClienteComando {
public:
    explicit TTulkTEFDTicketCar(QObject* AOwner);

    QString GPExeName() const { return fGPExeName; }
    void setGPExeName(const QString& v) { fGPExeName = v; }
    int NumLoja = 0;
    int NumCaixa = 0;
    bool AtualizaPrecos = false;
    TTulkTEFDTicketCarObtemDadosVenda OnObtemDadosVenda;
    TTulkTEFDTicketCarObtemListaProdutos OnObtemListaProdutos;

    TTulkTEFDArquivo& Status() { return fStatus; }
    TTulkTEFDArquivo& Resposta() { return fResposta; }

    bool ADM() override;
    bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
             int Moeda = 0) override;

protected:
    std::unique_ptr<TTulkTEFDResp> novaResposta() const override {
        return std::make_unique<TTulkTEFDRespTicketCar>();
    }
    bool montarRespostaTardia(const QString& nsu, double valor) override;

private:
    QByteArray requisicao(const QString& header, double valor);
    // A payment's NSU goes with the request, for an answer that comes late.
    bool enviarRequisicao(const QString& header, double valor, const QString& nsu);
    bool transacao(const QString& header, double valor);
    // The response that follows its status (see esperarRespostaDoStatus).
    bool esperarResposta();
    // The payment's response, from the answer read into the response content.
    void montarResposta(double valor, const QString& nsu);

    QString fGPExeName;
    TTulkTEFDArquivo fStatus, fResposta;
};

// Makes the TEF component create this client for gpTicketCar and decode its pending responses.
void RegistrarTEFDTicketCar();
