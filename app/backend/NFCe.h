/*
 * Two backend records that describe themselves to a visitor: VisitFields pairs a field name with
 * the member that holds its value. TNFCe carries the whole receipt, and TCancelNFCe a small subset
 * of the same names.
 */
#pragma once
#include "app/backend/Model.h"

// An issued NFC-e as the backend records it.
class TNFCe : public TModel {
public:
    int32_t Id = 0;
    int32_t Number = 0;
    TDateTime Date = 0;
    int32_t Cashier = 0;
    int32_t Client = 0;
    double Value = 0;
    QString Key;
    int32_t Saler = 0;
    int32_t Status = 0;
    QString Operation;
    int32_t Issuer = 0;
    QString Protocol;
    QString CancelKey;
    QString CancelProtocol;
    QString CancelJustify;
    // Visits are unconditional, so a fresh object presents zeros and empty texts. A new member
    // stays unknown to the visitor until it gets a line here.
    void VisitFields(FieldVisitor& v) override {
        v.integer("FId", Id);
        v.integer("FNumber", Number);
        v.dateTime("FDate", Date);
        v.integer("FCashier", Cashier);
        v.integer("FClient", Client);
        v.number("FValue", Value);
        v.text("FKey", Key);
        v.integer("FSaler", Saler);
        v.integer("FStatus", Status);
        v.text("FOperation", Operation);
        v.integer("FIssuer", Issuer);
        v.text("FProtocol", Protocol);
        v.text("FCancelKey", CancelKey);
        v.text("FCancelProtocol", CancelProtocol);
        v.text("FCancelJustify", CancelJustify);
    }
};

// The update that records a cancellation.
class TCancelNFCe : public TModel {
public:
    int32_t Id = 0;
    int32_t Number = 0;
    int32_t Status = 0;
    QString CancelJustify;
    // The cancel key and protocol are not part of this record; TNFCe carries those.
    void VisitFields(FieldVisitor& v) override {
        v.integer("FId", Id);
        v.integer("FNumber", Number);
        v.integer("FStatus", Status);
        v.text("FCancelJustify", CancelJustify);
    }
};
