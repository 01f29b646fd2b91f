#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/Exception.h"

// Failures of the report engine: templates that break the format, expressions that do not
// read or evaluate, unknown datasets, printers or objects.
PDV_DECLARE_EXCEPTION(EReportError, Exception)

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct ReportFont {
    QString name = QStringLiteral("Arial");
    double size = 8;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class Report;
struct ReportBand;

// A named object of a template: text, picture, line, rectangle. Positions are millimetres
// relative to the band.
struct ReportObject {
    enum class Kind { Text, Picture, Line, Rect };
    Kind kind = Kind::Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    QString printCondition;  // an expression; printed only when it yields true
    // Text
    QString text;
    ReportFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;     // grows downwards to fit its text
    double lineSpacing = 0;   // extra millimetres between lines
    // Picture: a bitmap set by code, or one read from a dataset field
    QImage bitmap;
    QString dataField;        // "Dataset.Field" holding the image bytes
    bool keepAspectRatio = false;
    bool center = false;
    // Line and rectangle
    double lineWidth = 0.2;   // millimetres
    bool fill = false;

    ReportBand* band = nullptr;

    // A copy is kept: later changes of the source do not reach the report.
    void setBitmap(const QImage& image) { bitmap = image.copy(); }
};

struct ReportBand {
    enum class Kind {
        ReportTitle, PageHeader, PageFooter, Header, Data, Footer, GroupHeader, GroupFooter, Child, Summary
    };
    Kind kind = Kind::Data;
    QString name;
    double height = 0;
    bool visible = true;
    bool stretch = false;         // grows to the lowest printed object
    QString dataset;              // Data: the dataset walked (empty: printed once)
    QString dataBand;             // Header, Footer, GroupHeader, GroupFooter: the data band they frame
    QString condition;            // GroupHeader: the expression whose changes start a group
    QString child;                // the child band printed right after this one
    bool printChildIfInvisible = false;
    bool printOnFirstPage = true; // PageHeader
    bool startNewPage = false;
    std::vector<std::unique_ptr<ReportObject>> objects;
};

struct ReportMargins {
    double left = 0, top = 0, right = 0, bottom = 0;  // millimetres
};

struct ReportPage {
    QString name;
    double width = 210, height = 297;  // millimetres
    bool endless = false;              // height grows with the content (receipt rolls)
    ReportMargins margins;
    std::vector<std::unique_ptr<ReportBand>> bands;
};

// What the engine prints: snapshots of texts and pictures at preparation time.
struct PreparedLine {
    QString text;
    double x = 0;         // millimetres from the item's left
    double baseline = 0;  // millimetres from the item's top
};

struct PreparedItem {
    enum class Kind { Text, Picture, Line, Rect };
    Kind kind = Kind::Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;  // millimetres from the page's printable origin
    ReportFont font;
    std::vector<PreparedLine> lines;
    QImage image;
    bool keepAspectRatio = false;
    bool center = false;
    double lineWidth = 0;
    bool fill = false;
};

struct PreparedPage {
    double width = 0, height = 0;  // millimetres, whole sheet
    ReportMargins margins;         // writable after preparation: the content moves with them
    std::vector<PreparedItem> items;
};
