#pragma once
// The DFe service's job protocol: the job sent, its base parameter, and the service's
// configuration as the job "tef"/"Config" returns it.
#include "app/backend/BackendSettings.h"
#include "app/backend/Model.h"
#include "platform/http/HttpClient.h"

// The service module and procedure a job calls, with the parameter's own JSON text.
class TModule : public TModel {
public:
    QString Name;   // "nfce" or "tef"
    QString Proc;
    QString Param;  // empty for "tef"/"Config"
    void VisitFields(FieldVisitor& v) override {
        v.text("FName", Name);
        v.text("FProc", Proc);
        v.text("FParam", Param);
    }
};

// One call of the DFe service. Host and port travel in the body as well as in the URL.
class TJobRequest : public TModel {
public:
    TJobRequest() : Module(std::make_unique<TModule>()) {}

    std::unique_ptr<TModule> Module;
    QString Host;
    int32_t Port = 0;
    qint64 ReplyLimit = ReplyLimits().Reply;  // most bytes of the reply; not sent
    TDFeTimeouts Timeouts = DFeTimeouts();    // not sent

    // Posts the job to "http://" + Host + ":" + Port and gives the reply body, decoded by its
    // declared character set. A failed exchange, a status of 300 or more, or a reply beyond
    // ReplyLimit raises (EHttpError, EHttpProtocolError, EHttpReplyTooLarge); so does a
    // connection not made within Timeouts.Connect, or a service silent for Timeouts.Reply once
    // the job is sent (EHttpTimeout, never EHttpNotConnected: the job may have reached it).
    QString Execute() const;

    void VisitFields(FieldVisitor& v) override {
        v.object("FModule", Module);
        v.text("FHost", Host);
        v.integer("FPort", Port);
    }
};

// Base of the job parameters; Enterprise is the tenant and is written last.
class TBasicParam : public TModel {
public:
    QString Enterprise;
    void VisitFields(FieldVisitor& v) override { v.text("FEnterprise", Enterprise); }
};

class TPath : public TModel {
public:
    QString DFe;
    QString Balance;
    void VisitFields(FieldVisitor& v) override {
        v.text("FDFe", DFe);
        v.text("FBalance", Balance);
    }
};

class TWebService : public TModel {
public:
    QString UF;
    QString Environment;
    int32_t WaitReturn = 0;
    int32_t Attempts = 0;
    int32_t AttemptsInterval = 0;
    int32_t TimeOut = 0;
    QString SSLType;
    void VisitFields(FieldVisitor& v) override {
        v.text("FUF", UF);
        v.text("FEnvironment", Environment);
        v.integer("FWaitReturn", WaitReturn);
        v.integer("FAttempts", Attempts);
        v.integer("FAttemptsInterval", AttemptsInterval);
        v.integer("FTimeOut", TimeOut);
        v.text("FSSLType", SSLType);
    }
};

class TCertificate : public TModel {
public:
    QString FileName;
    QString Password;
    QString Serial;
    QString SSLLib;
    QString SSLCryptLib;
    QString SSLHttpLib;
    QString SSLXmlSignLib;
    void VisitFields(FieldVisitor& v) override {
        v.text("FFileName", FileName);
        v.text("FPassword", Password);
        v.text("FSerial", Serial);
        v.text("FSSLlib", SSLLib);
        v.text("FSSLCryptLib", SSLCryptLib);
        v.text("FSSLHttpLib", SSLHttpLib);
        v.text("FSSLXmlSignLib", SSLXmlSignLib);
    }
};

// The DFe settings of one enterprise.
class TDFe : public TModel {
public:
    QString Enterprise;
    QString IssueType;
    QString IdToken;
    QString Token;
    QString DANFEType;
    QString DANFETemplate;
    QString DANFCETemplate;
    std::unique_ptr<TWebService> WebService;
    std::unique_ptr<TCertificate> Certificate;
    void VisitFields(FieldVisitor& v) override {
        v.text("FEnterprise", Enterprise);
        v.text("FIssueType", IssueType);
        v.text("FIdToken", IdToken);
        v.text("FToken", Token);
        v.text("FDANFEType", DANFEType);
        v.text("FDANFETemplate", DANFETemplate);
        v.text("FDANFCETemplate", DANFCETemplate);
        v.object("FWebService", WebService);
        v.object("FCertificate", Certificate);
    }
};

class TTEFIssuer : public TModel {
public:
    QString Code;
    QString Name;
    QString CorporateCode;
    void VisitFields(FieldVisitor& v) override {
        v.text("FCode", Code);
        v.text("FName", Name);
        v.text("FCorporateCode", CorporateCode);
    }
};

// The TEF settings of one enterprise; GP names the payment manager.
class TTEF : public TModel {
public:
    QString Enterprise;
    QString GP;
    bool GPAuto = false;
    bool MultiCards = false;
    int32_t WaitSleep = 0;
    int32_t STS = 0;
    std::vector<std::unique_ptr<TTEFIssuer>> Issuer;
    void VisitFields(FieldVisitor& v) override {
        v.text("FEnterprise", Enterprise);
        v.text("FGP", GP);
        v.flag("FGPAuto", GPAuto);
        v.flag("FMultiCards", MultiCards);
        v.integer("FWaitSleep", WaitSleep);
        v.integer("FSTS", STS);
        v.list("FIssuer", Issuer);
    }
};

class TBinding : public TModel {
public:
    QString Name;
    int32_t Port = 0;
    void VisitFields(FieldVisitor& v) override {
        v.text("FName", Name);
        v.integer("FPort", Port);
    }
};

class TSchedule : public TModel {
public:
    QString Name;
    QString Time;
    QString Module;
    QString Proc;
    void VisitFields(FieldVisitor& v) override {
        v.text("FName", Name);
        v.text("FTime", Time);
        v.text("FModule", Module);
        v.text("FProc", Proc);
    }
};

class TTriggers : public TModel {
public:
    int32_t Interval = 0;
    std::vector<std::unique_ptr<TSchedule>> Schedules;
    void VisitFields(FieldVisitor& v) override {
        v.integer("FInterval", Interval);
        v.list("FSchedules", Schedules);
    }
};

class TSMTP : public TModel {
public:
    QString FromName;
    QString Host;
    int32_t Port = 0;
    QString User;
    QString Password;
    bool SecureSSL = false;
    bool SecureTLS = false;
    bool ReadConfirmation = false;
    QString Subject;
    QString Body;
    void VisitFields(FieldVisitor& v) override {
        v.text("FFromName", FromName);
        v.text("FHost", Host);
        v.integer("FPort", Port);
        v.text("FUser", User);
        v.text("FPassword", Password);
        v.flag("FSecureSSL", SecureSSL);
        v.flag("FSecureTLS", SecureTLS);
        v.flag("FReadConfirmation", ReadConfirmation);
        v.text("FSubject", Subject);
        v.text("FBody", Body);
    }
};

// The DFe service's configuration.
class TJobs : public TModel {
public:
    TJobs() = default;
    // Reads a text file whose lines, joined without separators, hold the JSON form.
    explicit TJobs(const QString& fileName);

    std::unique_ptr<TPath> Path;
    std::vector<std::unique_ptr<TDFe>> DFe;
    std::vector<std::unique_ptr<TTEF>> TEF;
    std::vector<std::unique_ptr<TBinding>> Bindings;
    std::unique_ptr<TTriggers> Triggers;
    std::unique_ptr<TSMTP> SMTP;

    // The first entry of the enterprise, letters compared without regard to case; without one,
    // an empty entry.
    const TTEF& GetTEF(const QString& enterprise) const;
    const TDFe& GetDFe(const QString& enterprise) const;

    void VisitFields(FieldVisitor& v) override {
        v.object("FPath", Path);
        v.list("FDFe", DFe);
        v.list("FTEF", TEF);
        v.list("FBindings", Bindings);
        v.object("FTriggers", Triggers);
        v.object("FSMTP", SMTP);
    }

private:
    TTEF emptyTEF_;
    TDFe emptyDFe_;
};
