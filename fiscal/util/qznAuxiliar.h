#pragma once
#include "fiscal/codes/EnumInfo.h"
#include "platform/DateTime.h"
#include <QString>
#include <cstdint>

// How FusoHorarioUTC finds the offset: the workstation's, the per-state rule, or TimeZoneStr.
enum TTimeZoneModoDeteccao : uint8_t { tzSistema, tzQZN, tzManual };
template <>
struct EnumTraits<TTimeZoneModoDeteccao> {
    static const EnumInfo& info();
};

class TTimeZoneConf {
public:
    TTimeZoneConf() = default;
    TTimeZoneConf(const TTimeZoneConf&) = delete;
    TTimeZoneConf& operator=(const TTimeZoneConf&) = delete;

    TTimeZoneModoDeteccao ModoDeteccao = tzSistema;
    QString TimeZoneStr;  // "-03:00", used in mode tzManual
};

// The process-wide setting that steers FusoHorarioUTC, created on first use.
TTimeZoneConf& FusoHorarioGlobal();

// State codes: the 27 IBGE codes and 90 and 91 (both "DF").
QString SiglaDaUFPorCodigo(int codigo);
bool CodigoUFValido(int codigo);

// YYYY-MM-DDThh:nn:ss, milliseconds dropped, no offset.
QString DataHoraParaTextoXML(TDateTime dataHora);
// The last `largura` characters of `largura` zeros followed by the number.
QString ZerosAEsquerda(int numero, int largura);

// UTC offset text ("-03:00") of a state at a moment, by the process-wide setting.
QString FusoHorarioUTC(const QString& uf, TDateTime momento);
// The workstation's offset at the clock's current moment.
QString FusoHorarioDoSistema();
// The Brazilian summer-time rule of the states that kept it.
bool VigoraHorarioVerao(const QString& uf, TDateTime momento);
TDateTime ComecoHorarioVerao(int ano);
TDateTime TerminoHorarioVerao(int ano);
TDateTime DataTerceiroDomingo(int ano, int mes);
TDateTime TercaDeCarnaval(int ano);
TDateTime DomingoDePascoa(int ano);

// Access keys: only the digits of the text count.
bool DigitoChaveAcesso(const QString& chave, int& digito);
bool ChaveAcessoValida(const QString& chave);
bool AnoMesValido(const QString& anoMes);
bool CNPJValido(const QString& cnpj);
bool TextoNumerico(const QString& texto);
QString ModeloDaChave(const QString& chave);
int TipoEmissaoDaChave(const QString& chave);

// Entities decoded in sequence, then trimmed; raises EConvertError for a "&#x" reference that
// is not hexadecimal.
QString DecodificarEntidadesXML(const QString& texto);
// The decoding of a field of a document: the apostrophe's named entity too, which the
// document list leaves to each field so that it cannot close a quoted attribute.
QString DecodificarEntidadesCampoXML(const QString& texto);
// Each pair of hexadecimal digits gives one character; raises EConvertError on other text.
QString HexParaTexto(const QString& hex);
int HexParaInteiro(const QString& hex);
