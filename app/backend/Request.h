#pragma once
#include "app/backend/Model.h"

#include <QString>
#include <vector>

// The envelope of every backend write: "message", "timestamp", "data".
class TRequest {
public:
    TRequest();  // the timestamp is the moment of creation

    QString Message;
    // The objects sent; they stay their owner's.
    std::vector<const TModel*> Data;

    TDateTime TimeStamp() const { return timestamp_; }
    QString ToJsonString() const;
    QByteArray ToJsonBytes() const;

private:
    TDateTime timestamp_;
};
