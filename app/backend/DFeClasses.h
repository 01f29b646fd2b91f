/*
 * Describes the records around an NFC-e sale as plain fields that each type hands by name to a
 * FieldVisitor, so generic code can read or write them without knowing the type. TDFeParam owns
 * the nested parts of an issue job, while the cancel and mail parameters are flat;
 * TDFeBasicResponse carries the answer. The TBasicParam descendants visit their own fields and
 * then call the base, whose fields would otherwise be left out.
 */
#pragma once
// Records of the backend that the sale screen holds, and the parts and replies of the NFC-e jobs.
#include "app/backend/Jobs.h"
#include "app/backend/Model.h"

// A card brand.
class TCreditCardFlag : public TModel {
public:
    int32_t ID = 0;
    QString Code;
    QString Name;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FID", ID);
        v.text("FCode", Code);
        v.text("FName", Name);
    }
};

// A card acquirer; SocialCode comes from the backend's "corporateCode".
class TCreditCardIssuer : public TModel {
public:
    int32_t ID = 0;
    QString Code;
    QString Name;
    QString SocialCode;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FID", ID);
        v.text("FCode", Code);
        v.text("FName", Name);
        v.text("FSocialCode", SocialCode);
    }
};

class TDFeNatureOperation : public TModel {
public:
    int32_t Id = 0;
    QString Name;
    void VisitFields(FieldVisitor& v) override {
        // Spelled "FId" here and in TDFeProduct, but "FID" in the card, salesperson and issuer
        // records; the visitor receives exactly these spellings.
        v.integer("FId", Id);
        v.text("FName", Name);
    }
};

// A salesperson.
class TSaler : public TModel {
public:
    int32_t ID = 0;
    QString Name;
    QString SocialCode;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FID", ID);
        v.text("FName", Name);
        v.text("FSocialCode", SocialCode);
    }
};

// The issuer (emitente).
class TDFeIssuer : public TModel {
public:
    int32_t ID = 0;
    QString CorporateCode;
    QString IE;
    QString Name;
    QString Trade;
    QString Phone;
    // A number drops leading zeros: the CEP 01001000 is held as 1001000 and needs padding to eight
    // digits before it is shown. The largest, 99999999, fits an int32_t.
    int32_t ZipCode = 0;
    QString Street;
    QString Number;
    QString Complement;
    QString Neighborhood;
    int32_t CodeCity = 0;
    QString City;
    QString State;
    int32_t CRT = 0;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FID", ID);
        v.text("FCorporateCode", CorporateCode);
        v.text("FIE", IE);
        v.text("FName", Name);
        v.text("FTrade", Trade);
        v.text("FPhone", Phone);
        v.integer("FZipCode", ZipCode);
        v.text("FStreet", Street);
        v.text("FNumber", Number);
        v.text("FComplement", Complement);
        v.text("FNeighborhood", Neighborhood);
        v.integer("FCodeCity", CodeCity);
        v.text("FCity", City);
        v.text("FState", State);
        v.integer("FCRT", CRT);
    }
};

// The customer of an NFC-e job.
class TDFeCustomer : public TModel {
public:
    QString CorporateCode;
    QString IE;
    QString Name;
    QString Phone;
    // Filling this from a TCustomer means converting text to a number; any punctuation in the text
    // must go first.
    int32_t ZipCode = 0;
    QString Street;
    QString Number;
    QString Complement;
    QString Neighborhood;
    int32_t CodeCity = 0;
    QString City;
    QString State;
    void VisitFields(FieldVisitor& v) override {
        v.text("FCorporateCode", CorporateCode);
        v.text("FIE", IE);
        v.text("FName", Name);
        v.text("FPhone", Phone);
        v.integer("FZipCode", ZipCode);
        v.text("FStreet", Street);
        v.text("FNumber", Number);
        v.text("FComplement", Complement);
        v.text("FNeighborhood", Neighborhood);
        v.integer("FCodeCity", CodeCity);
        v.text("FCity", City);
        v.text("FState", State);
    }
};

// One item of the sale; Ammount is the quantity.
class TDFeProduct : public TModel {
public:
    int32_t Id = 0;
    QString EAN;
    QString Name;
    QString NCM;
    QString CFOP;
    QString Unity;
    // Holds whole units only: assigning 1.5 would store 1.
    int32_t Ammount = 0;
    // A double holds a price such as 0.10 only approximately, so round sums to cents before
    // comparing them.
    double Price = 0;
    QString CEST;
    // Text, so that a code with leading zeros such as "00" survives.
    QString CST;
    double ICMS = 0;
    int32_t Origin = 0;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FId", Id);
        v.text("FEAN", EAN);
        v.text("FName", Name);
        v.text("FNCM", NCM);
        v.text("FCFOP", CFOP);
        v.text("FUnity", Unity);
        v.integer("FAmmount", Ammount);
        v.number("FPrice", Price);
        v.text("FCEST", CEST);
        v.text("FCST", CST);
        v.number("FICMS", ICMS);
        v.integer("FOrigin", Origin);
    }
};

// One payment of the sale; the three enumerations travel by their identifiers.
class TPaymentForm : public TModel {
public:
    TqznFormaPagamento Payment = fpDinheiro;
    double Value = 0;
    TtpIntegra Int = tiNaoInformado;
    QString CNPJ;
    // A new payment starts as fpDinheiro with bcVisa, and the brand is visited whatever the
    // payment form. Look at Payment before giving Band a meaning.
    TqznBandeiraCartao Band = bcVisa;
    QString Aut;
    void VisitFields(FieldVisitor& v) override {
        // Since the identifiers travel, renaming an enumerator changes the JSON that is exchanged.
        v.enumeration("FPayment", Payment);
        v.number("FValue", Value);
        v.enumeration("FInt", Int);
        v.text("FCNPJ", CNPJ);
        v.enumeration("FBand", Band);
        v.text("FAut", Aut);
    }
};

// The parameter of "nfce"/"CreateNFCe".
class TDFeParam : public TBasicParam {
public:
    int32_t Number = 0;
    int32_t Lot = 0;
    // The parameter owns its parts and cannot be copied, only moved. These three pointers start
    // null, so fill or test them before reading through them.
    std::unique_ptr<TDFeNatureOperation> NatureOperation;
    std::unique_ptr<TDFeIssuer> Issuer;
    std::unique_ptr<TDFeCustomer> Customer;
    std::vector<std::unique_ptr<TDFeProduct>> Products;
    // A list despite the singular name: a sale of 80.00 may be paid with 50.00 in cash and 30.00
    // by card, as two entries.
    std::vector<std::unique_ptr<TPaymentForm>> Payment;
    QString Obs;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FNumber", Number);
        v.integer("FLot", Lot);
        v.object("FNatureOperation", NatureOperation);
        v.object("FIssuer", Issuer);
        v.object("FCustomer", Customer);
        v.list("FProducts", Products);
        v.list("FPayment", Payment);
        v.text("FObs", Obs);
        TBasicParam::VisitFields(v);
    }
};

// The parameter of "nfce"/"Cancel".
class TDFeCancelParam : public TBasicParam {
public:
    QString Key;
    QString Protocol;
    QString Justify;
    void VisitFields(FieldVisitor& v) override {
        v.text("FKey", Key);
        v.text("FProtocol", Protocol);
        v.text("FJustify", Justify);
        TBasicParam::VisitFields(v);
    }
};

// The parameter of "nfce"/"SendMail".
class TDFeMailParam : public TBasicParam {
public:
    QString Key;
    QString Address;
    // Month and Year start at 0, which names no period, and are visited even then, so whoever
    // builds the job has to set both.
    int32_t Month = 0;
    int32_t Year = 0;
    void VisitFields(FieldVisitor& v) override {
        v.text("FKey", Key);
        v.text("FAddress", Address);
        v.integer("FMonth", Month);
        v.integer("FYear", Year);
        TBasicParam::VisitFields(v);
    }
};

// The DFe service's reply to the "nfce" jobs.
class TDFeBasicResponse : public TModel {
public:
    // 0 is also the starting value, so it does not prove by itself that a reply was read.
    int32_t Stat = 0;
    QString Motive;
    QString Key;
    QString Protocol;
    double Total = 0;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FStat", Stat);
        v.text("FMotive", Motive);
        v.text("FKey", Key);
        v.text("FProtocol", Protocol);
        v.number("FTotal", Total);
    }
};
