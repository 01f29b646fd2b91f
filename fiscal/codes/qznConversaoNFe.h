#pragma once
#include "fiscal/codes/qznConversao.h"
#include "fiscal/codes/qznConversaoNFeEnums.h"
#include <QString>
#include <cstdint>

// "NFCe" for moNFCe, "NFe" otherwise.
QString ModeloDFParaPrefixo(TqznModeloDF modelo);
// The flag is always true; 3.10 as read from a document counts as ve310.
TqznVersaoDF NumeroParaVersaoDF(bool& ok, double versao);
double VersaoDFParaNumero(TqznVersaoDF versao);
double VersaoQrCodeParaNumero(TqznVersaoQrCode versao);

// Printable descriptions of the vehicle, weapon and freight fields of a document.
QString RestricaoVeiculoParaDescricao(int32_t tpRest);
QString CorDENATRANParaDescricao(const QString& cCorDENATRAN);
QString CondicaoVeiculoParaDescricao(TqznCondicaoVeiculo condVeic);
QString CondicaoVINParaDescricao(const QString& condVIN);
QString EspecieVeiculoParaDescricao(int32_t espVeic);
QString TipoVeiculoParaDescricao(int32_t tpVeic);
QString CombustivelParaDescricao(const QString& tpComb);
QString TipoOperacaoParaDescricao(TqznTipoOperacao tpOp);
QString TipoArmaParaDescricao(TqznTipoArma tpArma);
QString ModalidadeFreteParaDescricao(TqznModalidadeFrete modFrete, TqznVersaoDF versao);
