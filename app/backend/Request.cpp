/*
 * Builds the JSON envelope of a write; the models in Data write themselves into one shared writer,
 * in order.
 */
#include "app/backend/Request.h"

#include "platform/json/JsonWriter.h"

TRequest::TRequest() : timestamp_(Now()) {}

QByteArray TRequest::ToJsonBytes() const {
    JsonWriter w;
    w.beginObject();
    w.name("message");
    w.string(Message);
    w.name("timestamp");
    w.dateTime(timestamp_);
    w.name("data");
    w.beginArray();
    for (const TModel* m : Data) {
        // A null entry becomes a JSON null, so later models keep their array positions.
        if (m) m->WriteJson(w);
        else w.null();
    }
    w.endArray();
    w.endObject();
    return w.take();
}

QString TRequest::ToJsonString() const { return QString::fromLatin1(ToJsonBytes()); }
