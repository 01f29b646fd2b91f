#pragma once
// The exception types of the fiscal components.
#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"

// Raised by the configuration and the services table; base of the document component's own.
class ETulkDFeException : public Exception {
public:
    struct Def {};
    // The message passes through the native-text conversion.
    explicit ETulkDFeException(const QString& Msg) : Exception(TextoNativo(Msg)) {}
    // The message as given.
    ETulkDFeException(Def, const QString& Msg) : Exception(Msg) {}
    static ETulkDFeException CreateDef(const QString& Msg) { return ETulkDFeException(Def{}, Msg); }
    const char* className() const override { return "ETulkDFeException"; }
};

// Raised by the document list and the DANFE base component.
PDV_DECLARE_EXCEPTION(ETulkNFeException, ETulkDFeException)
