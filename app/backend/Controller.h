#pragma once
#include "app/backend/Model.h"

#include <QObject>

// Calling an operation that the class leaves to its descendants.
PDV_DECLARE_EXCEPTION(EAbstractError, Exception)

// The envelope of every backend reply.
class TController : public JsonForm {
public:
    TController();

    bool Success = true;
    int32_t Code = 200;
    QString Message;
    QString TimeStamp;  // "mm/dd/yyyy hh:nn:ss" of the creation, until a reply fills it
    int32_t Count = 0;
    int32_t Offset = 0;
    int32_t Limit = 0;
    QString DataType;

    const std::vector<std::unique_ptr<TModel>>& Data() const { return data_; }

    // Fills a dataset from the records; descendants that know their records implement it.
    virtual void CollectionToDataSet(QObject* dataSet);

    void VisitFields(FieldVisitor& v) override;

protected:
    std::vector<std::unique_ptr<TModel>> data_;
};
