#pragma once
// The stand-alone text, number, date, file and library routines shared by the fiscal,
// receipt and payment components.
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

// File failures of GravarArquivoTexto.
PDV_DECLARE_EXCEPTION(EFCreateError, Exception)
PDV_DECLARE_EXCEPTION(EWriteError, Exception)

using TSplitResult = QStringList;

// ---- Text and code pages -------------------------------------------------------------

QString TextoNativo(const QString& texto);
QString FiltrarParaAnsi(const QString& texto);
QByteArray CodificarUTF8(const QString& texto);
QString DecodificarUTF8(const QByteArray& texto);
QString DecodificarAnsi(const QByteArray& texto);
QString DecodificarTexto(const QByteArray& texto, bool utf8);
QString RemoverOcorrencias(const QString& subTexto, const QString& texto);

// Trims every character up to U+0020 from both ends, controls included (not only blanks).
QString trimBlanksAndControls(const QString& text);

// ---- Character tests and filters -----------------------------------------------------

bool EhLetra(QChar c);
bool EhDigito(QChar c);
bool EhLetraOuDigito(QChar c);
bool EhDigitoHex(QChar c);
bool EhNumerico(const QString& texto);
bool TextoHexadecimal(const QString& texto);
QString ApenasDigitos(const QString& texto);
QString ApenasLetrasEDigitos(const QString& texto);
bool TextoVazio(const QString& texto);
bool TextoPreenchido(const QString& texto);
bool ValorZero(double valor);
bool ValorNaoZero(double valor);

// ---- Width and integers --------------------------------------------------------------

// Widths above this raise EConvertError instead of asking for gigabytes of fill.
constexpr int kLarguraMaxima = 1 << 20;

QString CompletarDireita(const QString& texto, int largura, QChar preenchimento = QLatin1Char(' '));
QString CompletarEsquerda(const QString& texto, int largura, QChar preenchimento = QLatin1Char(' '));
QString ZerosEsquerda(const QString& texto, int largura);
QString InteiroComZeros(int64_t valor, int largura);
QString RemoverZerosEsquerda(const QString& texto);

// ---- Numbers -------------------------------------------------------------------------

// Rounds to a multiple of 10^potencia, halves away from zero. Halves are judged on the value's
// 15-significant-digit decimal form, so 1.005 (held in binary as 1.00499…) rounds to 1.01.
double ArredondarPara(double valor, int potencia);

// What follows a half in the digits after the kept decimals must exceed this to round up
// an even digit. Small enough to see one unit in the fourth decimal of a value rounded to
// none, large enough to ignore the binary error of values below 10,000.
constexpr double kToleranciaABNT = 1e-5;
double ArredondarABNT(double valor, int casasDecimais, double tolerancia = kToleranciaABNT);

double TextoParaNumero(const QString& texto);  // raises EConvertError
double TextoParaNumeroOuPadrao(const QString& texto, double padrao);

QString FormatarNumeroBR(double valor, const QString& mascara = QString());
QString MascaraCasasDecimais(int casasDecimais, bool agrupar);
QString FormatarNumeroSeparador(QChar separadorDecimal, const QString& mascara, double valor);
QString BinarioParaHex(const QByteArray& dados);

// The picture-mask formatter behind both formatters above ("0", "#", ".", ",", "E+" and "E-"
// with the exponent's zeros, literal text, quoted literals, ";" sections for negative values
// and zero), with the given separators.
// An empty mask, or an empty first section, formats by `absentMask` (empty: the general form).
QString formatNumberMask(double value, const QString& mask, QChar decimalSep, QChar thousandSep,
                         const QString& absentMask = QString());

// ---- Dates ---------------------------------------------------------------------------

QString FormatarDataHoraBR(TDateTime valor, const QString& mascara = QString());
QString FormatarDataBR(TDateTime valor, const QString& mascara = QString());
TDateTime TextoParaDataHora(const QString& texto, const QString& formatoData = QString());  // raises EConvertError
TDateTime TextoParaDataHoraOuPadrao(const QString& texto, const QString& formatoData, TDateTime padrao);

// The date-mask formatter: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm a/p c, letters in any case, "m" right after an hour meaning minutes, quoted literals;
// "/" and ":" write the given separators.
QString formatDateTimeMask(TDateTime value, const QString& mask, QChar dateSep, QChar timeSep);

// ---- XML text ------------------------------------------------------------------------

enum class TDirecaoEntidades { Decodificar, Codificar };

QString ConverterEntidadesXML(const QByteArray& dados, TDirecaoEntidades direcao, bool utf8);
// "UTF-8" in any letter case, also written "UTF8" or "UTF_8".
bool NomeDeCodificacaoUTF8(QStringView nome);
bool XMLDeclaraUTF8(const QString& texto);
QString ConverterXMLParaUTF8(const QString& texto);
QString DecodificarXMLUTF8(const QString& texto);
QString ObterProlog(const QString& texto);
QString RemoverProlog(const QString& texto);

// ---- Exchange-file bytes -------------------------------------------------------------

QByteArray EscaparBinario(const QByteArray& dados);
QByteArray RestaurarBinario(const QByteArray& dados);
QString TraduzirControles(const QByteArray& dados);
TSplitResult DividirTexto(QChar delimitador, const QString& texto);

// ---- Files, processes and libraries --------------------------------------------------

// Window states of ExecutarComando (Linux programs get none; kept for the callers' sake).
enum TEstadoJanela { ejOculta = 0, ejNormal = 1, ejMinimizada = 2, ejMaximizada = 3 };

QString CaminhoComBarra(const QString& pasta);
QString PastaDoExecutavel();
void ListarArquivos(const QString& mascara, QStringList& lista, bool comPasta);
bool ExisteArquivoPorMascara(const QString& mascara);
void GravarArquivoTexto(const QString& arquivo, const QByteArray& dados, bool adicionar, bool criarPasta,
                        bool quebraLinha);
// Returns true when the program started (and, with espera, has ended); a document given
// instead of a program, when a program took it.
bool ExecutarComando(const QString& programa, const QString& parametros = QString(), bool espera = false,
                     int estadoJanela = ejNormal);
bool EsvaziarCacheDisco(const QString& unidade);
bool CarregarFuncaoDLL(const QString& arquivoDLL, const QString& funcao, void*& ponteiro);
bool DescarregarDLL(const QString& arquivoDLL);

using TBlockInput = int (*)(int bloquear);
void CarregarBlockInput();
// The input-blocking function found by CarregarBlockInput, or nullptr.
TBlockInput FuncaoBlockInput();
