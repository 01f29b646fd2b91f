#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the components raise: a Portuguese message and the class name
// the component hierarchies quote.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    ~Exception() override;
    const QString& message() const { return message_; }
    virtual const char* className() const { return "Exception"; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Declares an exception class with its own class name, deriving from Base.
#define PDV_DECLARE_EXCEPTION(Name, Base)                                   \
    class Name : public Base {                                              \
    public:                                                                 \
        using Base::Base;                                                   \
        const char* className() const override { return #Name; }           \
    };

// Raised by conversions between text, numbers and dates that cannot succeed.
PDV_DECLARE_EXCEPTION(EConvertError, Exception)
