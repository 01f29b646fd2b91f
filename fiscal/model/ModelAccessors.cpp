#include "fiscal/model/qznNFe.h"

double TInfNFe::Versao() const
{
    // A model whose version was never set reads as the oldest layout it carries.
    return FVersao <= 0 ? 2.00 : FVersao;
}
