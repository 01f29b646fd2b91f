/*
 * Holds one customer record as plain fields and hands them by name to a FieldVisitor, so generic
 * code can fill or write it; a new field needs its own line in VisitFields.
 */
#pragma once
#include "app/backend/Model.h"

// A customer of the NFC-e customer list.
class TCustomer : public TModel {
public:
    int32_t ID = 0;
    QString CPFCNPJ;
    QString IE;
    QString Name;
    QString Phone;
    QString EMail;
    QString Street;
    QString Number;
    QString Complement;
    QString Neighborhood;
    // Text keeps leading zeros; TDFeCustomer holds its ZipCode as an int32_t, so a copy must
    // convert.
    QString ZipCode;
    QString City;
    int32_t CityCode = 0;
    QString State;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FID", ID);
        v.text("FCPFCNPJ", CPFCNPJ);
        v.text("FIE", IE);
        v.text("FName", Name);
        v.text("FPhone", Phone);
        v.text("FEMail", EMail);
        v.text("FStreet", Street);
        v.text("FNumber", Number);
        v.text("FComplement", Complement);
        v.text("FNeighborhood", Neighborhood);
        v.text("FZipCode", ZipCode);
        v.text("FCity", City);
        v.integer("FCityCode", CityCode);
        v.text("FState", State);
    }
};
