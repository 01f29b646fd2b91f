#pragma once
#include "fiscal/codes/qznConversao.h"
#include "platform/Exception.h"

// An index outside a list's bounds.
PDV_DECLARE_EXCEPTION(EListError, Exception)
