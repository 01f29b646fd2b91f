#include "printing/report/qt/ReportPreview.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/ui/Prompter.h"
#include "printing/report/PagePainter.h"
#include "printing/report/qt/ReportPrinter.h"

ReportPreview::ReportPreview(const Report& report, QWidget* parent, const PdfInfo& pdfInfo)
    : QDialog(parent), report_(report), pdfInfo_(pdfInfo) {
    setWindowTitle(QStringLiteral("Visualização"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
    };
    button(QStringLiteral("Imprimir"), "btImprimir", [this] { print(); });
    button(QStringLiteral("Exportar PDF"), "btExportar", [this] { exportPdf(); });
    button(QStringLiteral("Zoom +"), "btZoomMais", [this] { setZoom(zoom_ * 1.25); });
    button(QStringLiteral("Zoom -"), "btZoomMenos", [this] { setZoom(zoom_ / 1.25); });
    tools->addStretch();
    button(QStringLiteral("Fechar"), "btFechar", [this] { accept(); });
    layout->addLayout(tools);

    auto* scroll = new QScrollArea(this);
    auto* sheetHolder = new QWidget;
    auto* sheets = new QVBoxLayout(sheetHolder);
    sheets->setAlignment(Qt::AlignHCenter);
    for (size_t i = 0; i < report.preparedPages().size(); ++i) {
        auto* label = new QLabel(sheetHolder);
        label->setObjectName(QStringLiteral("Pagina%1").arg(i + 1));
        label->setFrameShape(QFrame::Box);
        sheets->addWidget(label);
        labels_.push_back(label);
    }
    scroll->setWidget(sheetHolder);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll);
    resize(700, 800);
    render();
}

void ReportPreview::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    render();
}

void ReportPreview::render() {
    const auto& pages = report_.preparedPages();
    for (size_t i = 0; i < labels_.size() && i < pages.size(); ++i)
        labels_[i]->setPixmap(QPixmap::fromImage(renderPreparedPage(pages[i], 96 * zoom_)));
}

void ReportPreview::print() {
    ui::guarded([this] {
        PrintOptions o;
        o.showDialog = true;
        o.parent = this;
        printReport(report_, o);
    });
}

void ReportPreview::exportPdf() {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty()) return;
    ui::guarded([&] { report_.exportPdf(file, pdfInfo_); });
}

void showReportPreview(const Report& report, QWidget* parent, const PdfInfo& pdfInfo) {
    ReportPreview preview(report, parent, pdfInfo);
    preview.exec();
}
