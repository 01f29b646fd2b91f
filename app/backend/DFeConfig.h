/*
 * Maps the five fields of an issuer to JSON members through one VisitFields, which serves both
 * reading and writing; its call order is the output order.
 */
#pragma once
#include "app/backend/Model.h"

// The document-number counters of one issuer.
class TDFeConfig : public TModel {
public:
    int32_t Id = 0;
    QString CNPJ;
    int32_t NFe = 0;
    int32_t NFCe = 0;
    int32_t MDFe = 0;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FId", Id);
        v.text("FCNPJ", CNPJ);
        v.integer("FNFe", NFe);
        v.integer("FNFCe", NFCe);
        v.integer("FMDFe", MDFe);
    }
};
