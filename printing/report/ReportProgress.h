#pragma once
#include <memory>

#include "printing/report/ReportTypes.h"

// Raised when the operator stops a preparation, a print job or an export from the progress
// window: nothing of it is kept, printed or written.
PDV_DECLARE_EXCEPTION(EReportCancelled, EReportError)

enum class ReportStage { Preparing, Printing, Exporting };

// Where the engine tells how far it has come, page by page, and learns whether to go on.
class ReportProgress {
public:
    virtual ~ReportProgress();
    // `page` counts from 1; `total` is 0 while the number of pages is not known yet.
    // Returns false once the operator has asked to stop.
    virtual bool step(ReportStage stage, int page, int total) = 0;
    // The stage ended, done or stopped.
    virtual void finish() = 0;
};

// One stage of one operation: steps raise EReportCancelled when the operator stopped it, and
// the stage is finished however it ends. A null progress does nothing.
class ReportProgressScope {
public:
    ReportProgressScope(ReportProgress* progress, ReportStage stage) : progress_(progress), stage_(stage) {}
    ~ReportProgressScope();
    ReportProgressScope(const ReportProgressScope&) = delete;
    ReportProgressScope& operator=(const ReportProgressScope&) = delete;
    void step(int page, int total = 0);

private:
    ReportProgress* progress_;
    ReportStage stage_;
    bool stepped_ = false;
};
