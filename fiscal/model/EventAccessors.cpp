/*
 * Derives the values of an event record that need more than reading one stored field: the
 * authority code, the event type's code and its descriptions. Two description tables work
 * together. descricaoCurta holds the mixed-case short names and yields an empty string for a type
 * it lacks; DescricaoTipoEvento has its own wording for some types and falls back on the short
 * table for the rest. DescEvento is the short table applied to the stored type.
 */
#include "fiscal/model/qznEnvEventoNFe.h"

int32_t TInfEvento::cOrgao() const
{
    // Zero counts as unset, so an authority stored explicitly wins over the one taken from the
    // key.
    if (FcOrgao != 0)
        return FcOrgao;
    // The authority of the document's state: the first two digits of its access key.
    bool ok = false;
    // A key that starts with "35" gives 35. An empty key, or one whose first two characters are
    // not a number, clears ok and the result is 0.
    const int uf = chNFe.left(2).toInt(&ok, 10);
    return ok ? uf : 0;
}

QString TInfEvento::TipoEvento() const
{
    return TpEventoParaCodigo(tpEvento);
}

namespace {
// A type added here reaches both description methods, unless DescricaoTipoEvento has a case of its
// own for it. The empty result of the default branch is a signal that DescricaoTipoEvento tests
// for, so a placeholder text there would replace its "Não Definido".
QString descricaoCurta(TqznTpEvento tipo)
{
    switch (tipo) {
    case teCCe: return QStringLiteral("Carta de Correcao");
    case teCancelamento: return QStringLiteral("Cancelamento");
    case teManifDestConfirmacao: return QStringLiteral("Confirmacao da Operacao");
    case teManifDestCiencia: return QStringLiteral("Ciencia da Operacao");
    case teManifDestDesconhecimento: return QStringLiteral("Desconhecimento da Operacao");
    case teManifDestOperNaoRealizada: return QStringLiteral("Operacao nao Realizada");
    case teEncerramento: return QStringLiteral("Encerramento");
    case teEPEC:
    case teEPECNFe: return QStringLiteral("EPEC");
    case teInclusaoCondutor: return QStringLiteral("Inclusao Condutor");
    case teMultiModal: return QStringLiteral("Registro Multimodal");
    case teRegistroPassagem: return QStringLiteral("Registro de Passagem");
    case teRegistroPassagemBRId: return QStringLiteral("Registro de Passagem BRId");
    case teRegistroCTe: return QStringLiteral("CT-e Autorizado para NF-e");
    case teRegistroPassagemNFeCancelado: return QStringLiteral("Registro de Passagem para NF-e Cancelado");
    case teRegistroPassagemNFeRFID: return QStringLiteral("Registro de Passagem para NF-e RFID");
    case teCTeCancelado: return QStringLiteral("CT-e Cancelado");
    case teMDFeCancelado:
    case teMDFeCancelado2: return QStringLiteral("MDF-e Cancelado");
    case teVistoriaSuframa: return QStringLiteral("Vistoria SUFRAMA");
    case tePedProrrog1:
    case tePedProrrog2: return QStringLiteral("Pedido de Prorrogacao");
    case teCanPedProrrog1:
    case teCanPedProrrog2: return QStringLiteral("Cancelamento de Pedido de Prorrogacao");
    case teEventoFiscoPP1:
    case teEventoFiscoPP2:
    case teEventoFiscoCPP1:
    case teEventoFiscoCPP2: return QStringLiteral("Evento Fisco");
    case teRegistroPassagemNFe: return QStringLiteral("Registro de Passagem NF-e");
    case teConfInternalizacao: return QStringLiteral("Confirmacao de Internalizacao da Mercadoria na SUFRAMA");
    case teCTeAutorizado: return QStringLiteral("CT-e Autorizado");
    case teMDFeAutorizado:
    case teMDFeAutorizado2: return QStringLiteral("MDF-e Autorizado");
    default: return {};
    }
}
}  // namespace

// Stays empty for a type the short table lacks, where DescricaoTipoEvento would answer "Não
// Definido".
QString TInfEvento::DescEvento() const
{
    return descricaoCurta(tpEvento);
}

// Describes the type passed in and does not look at the object's own tpEvento.
QString TInfEvento::DescricaoTipoEvento(TqznTpEvento tipo) const
{
    switch (tipo) {
    case teCCe: return QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA");
    case teCancelamento: return QStringLiteral("CANCELAMENTO DE NF-e");
    case teManifDestConfirmacao: return QStringLiteral("CONFIRMAÇÃO DA OPERAÇÃO");
    case teManifDestCiencia: return QStringLiteral("CIÊNCIA DA OPERAÇÃO");
    case teManifDestDesconhecimento: return QStringLiteral("DESCONHECIMENTO DA OPERAÇÃO");
    case teManifDestOperNaoRealizada: return QStringLiteral("OPERAÇÃO NÃO REALIZADA");
    case teEncerramento: return QStringLiteral("ENCERRAMENTO");
    case teEPEC:
    case teEPECNFe: return QStringLiteral("EPEC");
    case teInclusaoCondutor: return QStringLiteral("INCLUSAO CONDUTOR");
    case teMultiModal: return QStringLiteral("REGISTRO MULTIMODAL");
    case teRegistroPassagem: return QStringLiteral("REGISTRO DE PASSAGEM");
    case teRegistroPassagemBRId: return QStringLiteral("REGISTRO DE PASSAGEM BRId");
    case teRegistroPassagemNFe: return QStringLiteral("REGISTRO DE PASSAGEM NF-e");
    case teNaoMapeado: return QStringLiteral("Não Definido");
    default: break;
    }
    // The other types print their short description; the types without one are undefined.
    const QString descricao = descricaoCurta(tipo);
    // teCTeCancelado, for one, has no case above and comes out as "CT-e Cancelado", in mixed case.
    return descricao.isEmpty() ? QStringLiteral("Não Definido") : descricao;
}
