#pragma once
// The card-payment component: owns one client per payment manager, routes every transaction
// to the current one, keeps the sale's pending transactions and reaches the screen, the
// keyboard and the (emulated) receipt printer only through the application's events.
#include "fiscal/util/TulkComponent.h"
#include "tef/core/TulkTEFDClass.h"

#include <array>

class TTulkTEFDIdentificacao {
public:
    QString NomeAplicacao() const { return fNomeAplicacao; }
    void setNomeAplicacao(const QString& v);
    QString VersaoAplicacao() const { return fVersaoAplicacao; }
    void setVersaoAplicacao(const QString& v);
    QString SoftwareHouse() const { return fSoftwareHouse; }
    void setSoftwareHouse(const QString& v);
    QString RazaoSocial() const { return fRazaoSocial; }
    void setRazaoSocial(const QString& v);
    QString RegistroCertificacao() const { return fRegistroCertificacao; }
    void setRegistroCertificacao(const QString& v);

private:
    QString fNomeAplicacao, fVersaoAplicacao, fSoftwareHouse, fRazaoSocial, fRegistroCertificacao;
};

struct TTulkTEFDGrupoRespostasPendentes {
    QString IndiceFPG_ECF;
    int OrdemPagamento = 0;
    double Total = 0;
};
using TTulkTEFDArrayGrupoRespostasPendentes = std::vector<TTulkTEFDGrupoRespostasPendentes>;

using TTulkTEFDAguardaRespEvent = std::function<void(const QString& Arquivo, int SegundosTimeOut, bool& Interromper)>;
using TTulkTEFDExibeMsg = std::function<void(TTulkTEFDOperacaoMensagem, const QString& Mensagem, int& AModalResult)>;
using TTulkTEFDBloqueiaMouseTeclado = std::function<void(bool Bloqueia, bool& Tratado)>;
using TTulkTEFDExecutaAcao = std::function<void(bool& Tratado)>;
using TTulkTEFDComandaECF = std::function<void(TTulkTEFDOperacaoECF, TTulkTEFDResp& Resp, int& RetornoECF)>;
using TTulkTEFDComandaECFSubtotaliza = std::function<void(double DescAcre, int& RetornoECF)>;
using TTulkTEFDComandaECFPagamento = std::function<void(const QString& IndiceECF, double Valor, int& RetornoECF)>;
using TTulkTEFDComandaECFAbreVinculado =
    std::function<void(const QString& COO, const QString& IndiceECF, double Valor, int& RetornoECF)>;
using TTulkTEFDComandaECFImprimeVia = std::function<void(TTulkTEFDTipoRelatorio, int Via,
                                                         const QStringList& ImagemComprovante, int& RetornoECF)>;
using TTulkTEFDObterInfoECF = std::function<void(TTulkTEFDInfoECF, QString& RetornoECF)>;
using TTulkTEFDAntesFinalizarReq = std::function<void(TTulkTEFDReq& Req)>;
using TTulkTEFDProcessarTransacoesPendentes = std::function<void(TTulkTEFDRespostasPendentes& RespostasPendentes)>;
using TTulkTEFDAntesCancelarTransacao = std::function<void(TTulkTEFDResp& RespostaPendente)>;
using TTulkTEFDMudaEstadoReq = std::function<void(TTulkTEFDReqEstado)>;
using TTulkTEFDMudaEstadoResp = std::function<void(TTulkTEFDRespEstado)>;
using TTulkTEFDGravarLog = std::function<void(TTulkTEFDTipo GP, const QString& ALogLine, bool& Tratado)>;

// The modal result that means "yes".
constexpr int mrYes = 6;
// The "no default" of InfoECFAsDouble.
constexpr double kSemPadraoECF = -98787158;

class TTulkTEFD : public TTulkComponent {
public:
    explicit TTulkTEFD(QObject* AOwner = nullptr);
    ~TTulkTEFD() override;

    // The clients of other units (library and command-file managers) register how to create
    // theirs; the component creates them in its client order.
    using FabricaCliente = std::function<TTulkTEFDClass*(TTulkTEFD* owner)>;
    static void RegistrarCliente(TTulkTEFDTipo tipo, FabricaCliente fabrica);

    // ---- Settings
    QString About() const { return QStringLiteral("TulkTEFD Ver: 4.3.9"); }
    TTulkTEFDIdentificacao& Identificacao() { return fIdentificacao; }
    bool MultiplosCartoes() const { return fMultiplosCartoes; }
    void setMultiplosCartoes(bool v);
    int NumeroMaximoCartoes() const { return fNumeroMaximoCartoes; }
    void setNumeroMaximoCartoes(int v) { fNumeroMaximoCartoes = v < 0 ? 0 : v; }
    bool AutoAtivarGP = true;
    bool ExibirMsgAutenticacao = true;
    bool AutoEfetuarPagamento() const { return fAutoEfetuarPagamento; }
    void setAutoEfetuarPagamento(bool v);
    bool AutoFinalizarCupom() const { return fAutoFinalizarCupom; }
    void setAutoFinalizarCupom(bool v);
    int NumVias() const { return fNumVias; }
    void setNumVias(int v);
    bool ImprimirViaClienteReduzida = false;
    int EsperaSTS() const { return fEsperaSTS; }
    void setEsperaSTS(int v);
    int EsperaSleep() const { return fEsperaSleep; }
    void setEsperaSleep(int v);
    int EsperaMinimaMensagemFinal = 5;
    QString PathBackup();
    void setPathBackup(const QString& v);
    QString ArqLOG() const { return fArqLOG; }
    void setArqLOG(const QString& v);
    bool CHQEmGerencial = false;
    double TrocoMaximo = 0;
    bool SuportaSaque = true;
    bool SuportaDesconto = true;
    bool SuportaReajusteValor = false;
    bool ConfirmarAntesDosComprovantes = false;
    // Seconds after which a wait with no end of its own gives up: the manager's response, and
    // the printer's answers while the receipt is being closed.
    int EsperaMaximaResposta = 900;
    int EsperaMaximaECF = 120;
    // Seconds a response file that is still being written (no trailer yet) is read again
    // before it counts as invalid.
    int EsperaRespostaIncompleta = 5;

    // ---- Clients
    TTulkTEFDClass* Cliente(TTulkTEFDTipo tipo) const;
    const TTulkTEFDClassList& TEFList() const { return fClientes; }
    TTulkTEFDClass* TEFDial() const { return Cliente(gpTefDial); }
    TTulkTEFDClass* TEFDisc() const { return Cliente(gpTefDisc); }
    TTulkTEFDClass* TEFHiper() const { return Cliente(gpHiperTef); }
    TTulkTEFDClass* TEFCliSiTef() const { return Cliente(gpCliSiTef); }
    TTulkTEFDClass* TEFVeSPague() const { return Cliente(gpVeSPague); }
    TTulkTEFDClass* TEFGPU() const { return Cliente(gpTefGpu); }
    TTulkTEFDClass* TEFBanese() const { return Cliente(gpBanese); }
    TTulkTEFDClass* TEFAuttar() const { return Cliente(gpTefAuttar); }
    TTulkTEFDClass* TEFGood() const { return Cliente(gpGoodCard); }
    TTulkTEFDClass* TEFFoxWin() const { return Cliente(gpFoxWin); }
    TTulkTEFDClass* TEFCliDTEF() const { return Cliente(gpCliDTEF); }
    TTulkTEFDClass* TEFPetrocard() const { return Cliente(gpPetrocard); }
    TTulkTEFDClass* TEFCrediShop() const { return Cliente(gpCrediShop); }
    TTulkTEFDClass* TEFTicketCar() const { return Cliente(gpTicketCar); }
    TTulkTEFDClass* TEFConvCard() const { return Cliente(gpConvCard); }

    // ---- Events
    TTulkTEFDAguardaRespEvent OnAguardaResp;
    TTulkTEFDExibeMsg OnExibeMsg;
    TTulkTEFDBloqueiaMouseTeclado OnBloqueiaMouseTeclado;
    TTulkTEFDExecutaAcao OnRestauraFocoAplicacao;
    TTulkTEFDExecutaAcao OnLimpaTeclado;
    TTulkTEFDComandaECF OnComandaECF;
    TTulkTEFDComandaECFSubtotaliza OnComandaECFSubtotaliza;
    TTulkTEFDComandaECFPagamento OnComandaECFPagamento;
    TTulkTEFDComandaECFAbreVinculado OnComandaECFAbreVinculado;
    TTulkTEFDComandaECFImprimeVia OnComandaECFImprimeVia;
    TTulkTEFDObterInfoECF OnInfoECF;
    TTulkTEFDAntesFinalizarReq OnAntesFinalizarRequisicao;
    TTulkTEFDProcessarTransacoesPendentes OnDepoisConfirmarTransacoes;
    TTulkTEFDAntesCancelarTransacao OnAntesCancelarTransacao;
    TTulkTEFDProcessarTransacoesPendentes OnDepoisCancelarTransacoes;
    TTulkTEFDMudaEstadoReq OnMudaEstadoReq;
    TTulkTEFDMudaEstadoResp OnMudaEstadoResp;
    TTulkTEFDGravarLog OnGravarLog;

    // ---- Public state
    TTulkTEFDTipo GPAtual() const { return fGPAtual; }
    void setGPAtual(TTulkTEFDTipo v);
    TTulkTEFDClass& TEF() const { return *fTEF; }
    TTulkTEFDReq& Req() const { return fTEF->Req(); }
    TTulkTEFDResp& Resp() const { return fTEF->Resp(); }
    TTulkTEFDRespostasPendentes& RespostasPendentes() { return fRespostasPendentes; }
    QString ArqReq() const { return fTEF->TrocaArquivos() ? fTEF->ArqReq() : QString(); }
    QString ArqResp() const { return fTEF->TrocaArquivos() ? fTEF->ArqResp() : QString(); }
    QString ArqSTS() const { return fTEF->TrocaArquivos() ? fTEF->ArqSTS() : QString(); }
    QString ArqTemp() const { return fTEF->TrocaArquivos() ? fTEF->ArqTemp() : QString(); }
    QString GPExeName() const { return fTEF->TrocaArquivos() ? fTEF->GPExeName() : QString(); }
    TTulkTEFDReqEstado EstadoReq() const { return fEstadoReq; }
    void setEstadoReq(TTulkTEFDReqEstado v);
    TTulkTEFDRespEstado EstadoResp() const { return fEstadoResp; }
    void setEstadoResp(TTulkTEFDRespEstado v);
    bool AguardandoResposta() const { return fTEF->AguardandoResposta(); }
    bool TecladoBloqueado() const { return fTecladoBloqueado; }

    // ---- Operations for the application
    void Inicializar(TTulkTEFDTipo GP = gpNenhum);
    void DesInicializar(TTulkTEFDTipo GP = gpNenhum);
    bool Inicializado(TTulkTEFDTipo GP = gpNenhum);
    void AtivarGP(TTulkTEFDTipo GP = gpNenhum);
    void ATV(TTulkTEFDTipo GP = gpNenhum);
    bool ADM(TTulkTEFDTipo GP = gpNenhum);
    bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(), int Moeda = 0);
    bool CHQ(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
             const QString& CMC7 = QString(), char TipoPessoa = ' ', const QString& DocumentoPessoa = QString(),
             TDateTime DataCheque = 0, const QString& Banco = QString(), const QString& Agencia = QString(),
             const QString& AgenciaDC = QString(), const QString& Conta = QString(),
             const QString& ContaDC = QString(), const QString& Cheque = QString(),
             const QString& ChequeDC = QString(), const QString& Compensacao = QString());
    bool CNC(const QString& Rede, const QString& NSU, TDateTime DataHoraTransacao, double Valor);
    void CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
             const QString& DocumentoVinculado = QString());
    void NCN(const QString& Rede, const QString& NSU, const QString& Finalizacao, double Valor = 0,
             const QString& DocumentoVinculado = QString());
    virtual bool PRE(double Valor, const QString& DocumentoVinculado = QString(), int Moeda = 0);
    void ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes = true);
    void ImprimirTransacoesPendentes();
    void CancelarTransacoesPendentes();
    void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino = true);
    void AgruparRespostasPendentes(TTulkTEFDArrayGrupoRespostasPendentes& Grupo);

    // ---- Operations the clients call
    int DoExibeMsg(TTulkTEFDOperacaoMensagem Operacao, const QString& Mensagem, bool ManterTempoMinimo = false);
    void BloquearMouseTeclado(bool Bloqueia);
    void LimparTeclado();
    void RestaurarFocoAplicacao();
    void AguardarTempoMinimoDeExibicao(TDateTime TempoInicio);
    // Lets the application's window messages run during the component's own waits.
    void ProcessarMensagens();
    // The sale's final confirmation, decided in one step for all its cards: one record, saved
    // whole before any mark or confirmation, lists every card's backup. A crash from then on
    // finds each of them to confirm; before it, none.
    void RegistrarConfirmacaoFinal();
    bool ConfirmacaoFinalRegistrada(const QString& backup, const TTulkTEFDResp& r);
    // Drops the entries whose backups are gone; the record goes with its last entry.
    void LimparRegistroConfirmacao();
    QString ArqRegistroConfirmacao() { return PathBackup() + QStringLiteral("\\Tulk_ConfirmacaoFinal.txt"); }
    // A start's decision to undo what a client's backups hold, kept until they are settled:
    // the printer's state, which that start's own reports change, decides no later start.
    void RegistrarDesfazimento(TTulkTEFDClass& cliente, const QStringList& backups);
    // Whether an earlier start decided to undo one of the client's backups still there; a
    // record none of whose backups is left goes.
    bool DesfazimentoRegistrado(TTulkTEFDClass& cliente);
    void LimparRegistroDesfazimento(TTulkTEFDClass& cliente);
    QString ArqRegistroDesfazimento(const TTulkTEFDClass& cliente) {
        return PathBackup() + QStringLiteral("\\Tulk_Desfazimento_") + cliente.Name() + QStringLiteral(".txt");
    }
    // The pause before another attempt at confirming or undoing: one EsperaSleep, with the
    // screen kept alive through OnAguardaResp; false when the operator stopped the attempts.
    bool EsperarNovaTentativa();
    // Attempts at confirming or undoing one transaction before it is left for the next start.
    static constexpr int TentativasAcerto = 3;
    // Runs the step until it gets through, at most TentativasAcerto times with a pause
    // (EsperarNovaTentativa) between the attempts; false when it was given up.
    bool Tentar(const std::function<void()>& passo);

    QChar EstadoECF();
    QString InfoECFAsString(TTulkTEFDInfoECF Operacao);
    double InfoECFAsDouble(TTulkTEFDInfoECF Operacao, double DefaultValue = kSemPadraoECF);
    void ComandarECF(TTulkTEFDOperacaoECF Operacao);
    void ECFSubtotaliza(double DescAcres);
    void ECFPagamento(const QString& Indice, double Valor);
    void ECFAbreVinculado(const QString& COO, const QString& Indice, double Valor);
    void ECFImprimeVia(TTulkTEFDTipoRelatorio TipoRelatorio, int Via, const QStringList& ImagemComprovante);

private:
    void log(const QString& text) { fTEF->GravaLog(text); }
    void falhaECF(const QString& message);
    // One printing pass of ImprimirTransacoesPendentes; true when every voucher printed.
    bool passoImpressao(bool& gerencial, QString& msgAutenticacao, bool& msgOperador, bool& msgCliente);
    void liberarECF(bool finalizarCupom);
    // One pause of a wait for the printer that began at `inicio`: EsperaSleep, the screen kept
    // alive; raises ETulkTEFDECF once EsperaMaximaECF has passed or the operator stopped it.
    void esperarECF(TDateTime inicio);
    // Drops a record's entries whose backups are gone or hold another transaction now, reading
    // each with `ler`; the file goes with its last entry. True when entries are left.
    bool podarRegistro(const QString& arquivo,
                       const std::function<std::unique_ptr<TTulkTEFDResp>(const QString&)>& ler);

    TTulkTEFDIdentificacao fIdentificacao;
    bool fMultiplosCartoes = false;
    int fNumeroMaximoCartoes = 0;
    bool fAutoEfetuarPagamento = false;
    bool fAutoFinalizarCupom = true;
    int fNumVias = 2;
    int fEsperaSTS = 7;
    int fEsperaSleep = 250;
    QString fPathBackup;
    QString fArqLOG;
    TTulkTEFDClassList fClientes;  // in the client order
    std::array<TTulkTEFDClass*, 16> fPorTipo{};
    TTulkTEFDClass* fTEF = nullptr;
    TTulkTEFDTipo fGPAtual = gpNenhum;
    TTulkTEFDRespostasPendentes fRespostasPendentes;
    TTulkTEFDReqEstado fEstadoReq = reqNenhum;
    TTulkTEFDRespEstado fEstadoResp = respNenhum;
    bool fTecladoBloqueado = false;
    TDateTime fTempoMsgOperador = 0;
    TDateTime fTempoMsgCliente = 0;
};
