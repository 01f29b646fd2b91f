#pragma once
#include "platform/Exception.h"

// Field kinds of the reader, in the layout's order.
enum TqznTipoCampo {
    tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe10, tcHor, tcDe6,
    tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr
};

// An index outside a list's bounds.
PDV_DECLARE_EXCEPTION(EListError, Exception)
