/*
 * A backend record that hands its members, defaults included, to a visitor under "F" names.
 */
#pragma once
#include "app/backend/Model.h"

// Records that an NFC-e consumed a pre-sale.
class TPreSaleNFCe : public TModel {
public:
    int32_t ID = 0;
    TDateTime Date = 0;
    int32_t IdNFCe = 0;
    QString User;
    QString Saler;
    QString Canceled;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FId", ID);
        v.dateTime("FDate", Date);
        v.integer("FIdNFCe", IdNFCe);
        // User and Saler are visited as texts, whereas TNFCe visits Saler as an integer.
        v.text("FUser", User);
        v.text("FSaler", Saler);
        v.text("FCanceled", Canceled);
    }
};
