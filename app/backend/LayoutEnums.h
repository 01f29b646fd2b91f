#pragma once
// The layout enumerations that travel in DFe-service jobs by their identifiers.
#include "fiscal/codes/EnumInfo.h"
#include "fiscal/codes/qznConversaoEnums.h"
