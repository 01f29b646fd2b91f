/*
 * Gives the reply envelope its starting values and passes its fields by name to a visitor, which
 * is how ReadJson fills it. CollectionToDataSet raises until a descendant overrides it.
 */
#include "app/backend/Controller.h"

#include "app/backend/DateText.h"

TController::TController()
    : TimeStamp(FormatDateTimeText(u"mm/dd/yyyy hh:nn:ss", Now())),
      // The second part of the class's unit name, Korvane.Model.Controller.
      DataType(QStringLiteral("model")) {}

void TController::CollectionToDataSet(QObject*) { throw EAbstractError(QStringLiteral("Abstract Error")); }

void TController::VisitFields(FieldVisitor& v) {
    v.flag("FSuccess", Success);
    v.integer("FCode", Code);
    v.text("FMessage", Message);
    v.text("FTimeStamp", TimeStamp);
    v.integer("FCount", Count);
    v.integer("FOffset", Offset);
    v.integer("FLimit", Limit);
    v.text("FDataType", DataType);
    // The records are owned by data_; other code sees them through Data().
    v.list("FData", data_);
}
