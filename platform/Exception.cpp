/*
 * Keeps a UTF-8 copy so what() can return a lasting pointer.
 */
#include "platform/Exception.h"

Exception::Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}

Exception::~Exception() = default;
