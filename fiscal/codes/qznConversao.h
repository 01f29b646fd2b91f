#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>

// Reading lookup over a code table given as parallel arrays: every pair is visited, texts
// compare without regard to case and the last match wins. A text that no pair carries sets
// ok to false and gives the value of the table's first pair.
int CodigoParaOrdinal(bool& ok, QStringView codigo, std::span<const QStringView> codigos,
                      std::span<const int> valores);
// Printing lookup: the text of the last pair carrying the value, or empty text.
QString OrdinalParaCodigo(int valor, std::span<const QStringView> codigos, std::span<const int> valores);

#include "fiscal/codes/qznConversaoEnums.h"

// The state's two-letter abbreviation for an IBGE code; empty text for an unknown code.
QString CodigoUFParaSigla(int32_t codigo);
// Empty text for a value outside the ten brands.
QString BandeiraCartaoParaDescricao(TqznBandeiraCartao valor);
