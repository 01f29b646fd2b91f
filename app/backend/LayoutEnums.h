#pragma once
// The layout enumerations that travel in DFe-service jobs by their identifiers.
#include "app/backend/LayoutEnumsShim.h"
