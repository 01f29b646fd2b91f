#pragma once
// The client of the card-payment library loaded into the process: it starts a library
// function and answers the library's commands (fields, messages, questions, menus) until
// the function ends, then keeps the collected fields as a response like the other managers.
#include "tef/core/TulkTEFD.h"

#include <QStringList>

#include <cstdint>

enum TTulkTEFDCliSiTefOperacaoCampo { tcString, tcDouble, tcCMC7, tcBarCode };

using TTulkTEFDCliSiTefExibeMenu =
    std::function<void(const QString& Titulo, const QStringList& Opcoes, int& ItemSelecionado, bool& VoltarMenu)>;
using TTulkTEFDCliSiTefObtemCampo =
    std::function<void(const QString& Titulo, int TamanhoMinimo, int TamanhoMaximo, int TipoCampo,
                       TTulkTEFDCliSiTefOperacaoCampo Operacao, QString& Resposta, bool& Digitado,
                       bool& VoltarMenu)>;

class TTulkTEFDRespCliSiTef : public TTulkTEFDResp {
public:
    bool GetTransacaoAprovada() const override { return true; }
    void ConteudoToProperty() override;
    void GravaInformacao(int Identificacao, const QString& Informacao);
};

class TTulkTEFDCliSiTef : public TTulkTEFDClass {
public:
    explicit TTulkTEFDCliSiTef(QObject* AOwner);
    ~TTulkTEFDCliSiTef() override;

    // The library file name, also the name in the binding message.
    static QString NomeDLL() { return QStringLiteral("CliSiTef32I.dll"); }

    QString EnderecoIP, CodigoLoja, NumeroTerminal, Operador, Restricoes;
    int PortaPinPad = 0;
    const QStringList& ParametrosAdicionais() const { return fParametrosAdicionais; }
    void setParametrosAdicionais(const QStringList& v) { fParametrosAdicionais = v; }
    QString DocumentoFiscal() const;
    void setDocumentoFiscal(const QString& v) { fDocumentoFiscal = v; }
    TDateTime DataHoraFiscal() const;
    void setDataHoraFiscal(TDateTime v) { fDataHoraFiscal = v; }
    int OperacaoATV = 111, OperacaoADM = 110, OperacaoCRT = 0, OperacaoCHQ = 1, OperacaoCNC = 200,
        OperacaoPRE = 115, OperacaoReImpressao = 112;
    TTulkTEFDCliSiTefExibeMenu OnExibeMenu;
    TTulkTEFDCliSiTefObtemCampo OnObtemCampo;
    bool ExibirErroRetorno = false;
    bool UsaUTF8 = false;
    QString PathDLL;

    void SetNumVias(int Value) override;
    QString CopiarResposta() override;
    void ProcessarResposta() override;
    bool ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) override;
    void ExigirRequisicaoIniciada() override;
    void Inicializar() override;
    void DesInicializar() override;
    void AtivarGP() override;
    void VerificaAtivo() override {}
    void ATV() override;
    bool ADM() override;
    bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
             int Moeda = 0) override;
    bool CHQ(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado, const QString& CMC7,
             char TipoPessoa, const QString& DocumentoPessoa, TDateTime DataCheque, const QString& Banco,
             const QString& Agencia, const QString& AgenciaDC, const QString& Conta, const QString& ContaDC,
             const QString& Cheque, const QString& ChequeDC, const QString& Compensacao) override;
    using TTulkTEFDClass::CNC;
    using TTulkTEFDClass::CNF;
    using TTulkTEFDClass::NCN;
    void NCN(const QString& Rede, const QString& NSU, const QString& Finalizacao, double Valor = 0,
             const QString& DocumentoVinculado = QString()) override;
    void CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
             const QString& DocumentoVinculado = QString()) override;
    // The base's cancellation of the current response writes a request to exchange files this
    // client does not have; the library's own cancellation takes the response's values.
    bool CNC() override;
    bool CNC(const QString& Rede, const QString& NSU, TDateTime DataHoraTransacao, double Valor) override;
    bool PRE(double Valor, const QString& DocumentoVinculado = QString(), int Moeda = 0) override;

    void FinalizarTransacao(bool Confirma, const QString& DocumentoVinculado);

private:
    using FnConfigura = int32_t (*)(const char*, const char*, const char*, int32_t, const char*);
    using FnInicia = int32_t (*)(int32_t, const char*, const char*, const char*, const char*, const char*,
                                 const char*);
    using FnContinua = int32_t (*)(int16_t*, int32_t*, int16_t*, int16_t*, char*, int32_t, int32_t);
    using FnFinaliza = void (*)(int16_t, const char*, const char*, const char*);
    using FnMensagem = int32_t (*)(const char*);
    using FnPendentes = int32_t (*)(const char*, const char*);
    using FnValida = int32_t (*)(const char*, int16_t*);
    using FnDireto = int32_t (*)();
    using FnPresenca = int32_t (*)();

    QString arquivoDLL() const;
    void CarregarDLLCliSiTef();
    void DescarregarDLLCliSiTef();
    bool UsaVersaoAutomacao();
    int IniciarFuncaoSiTef(int Funcao, const QString& Header, QString Restricoes, QString Documento, double Valor);
    int ContinuarFuncaoSiTef();
    void TratarRetornoSiTef(int Sts);
    void exibirMensagem(TTulkTEFDOperacaoMensagem op, const QString& texto, bool manterTempoMinimo);
    QString recebido(const QByteArray& dados) const;
    bool executar(int Funcao, const QString& Header, const QString& Restricoes, const QString& Documento,
                  double Valor);
    // Deletes the backup taken in the command loop, when nothing is to replace it.
    void apagarBackupDaFuncao();

    QStringList fParametrosAdicionais;
    QString fDocumentoFiscal;
    TDateTime fDataHoraFiscal = 0;
    bool fIniciouRequisicao = false, fReimpressao = false, fCancelamento = false;
    QString fDocumentosProcessados, fArqBackUp;
    QStringList fRespostas;  // "field type=value"
    int fSequencia = 0;

    FnConfigura xConfiguraIntSiTefInterativoEx = nullptr;
    FnInicia xIniciaFuncaoSiTefInterativo = nullptr;
    FnContinua xContinuaFuncaoSiTefInterativo = nullptr;
    FnFinaliza xFinalizaTransacaoSiTefInterativo = nullptr;
    FnMensagem xEscreveMensagemPermanentePinPad = nullptr;
    FnPendentes xObtemQuantidadeTransacoesPendentes = nullptr;
    FnValida xValidaCampoCodigoEmBarras = nullptr;
    FnDireto xEnviaRecebeSiTefDireto = nullptr;
    FnPresenca xVerificaPresencaPinPad = nullptr;
};

// Makes the TEF component create this client and decode its backups; call before creating
// the component (a static library drops a registration nobody refers to).
void RegistrarTEFDCliSiTef();
