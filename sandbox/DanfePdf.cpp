#include "sandbox/DanfePdf.h"

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "printing/danfe/TulkNFeDANFEFR.h"

#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace sandbox {

void drawDanfePdf(const std::string& xmlFile, const std::string& pdfFile) {
    // Sandboxes of one test process may issue at once; the receipt component prints one at a time.
    static std::mutex drawing;
    std::lock_guard lock(drawing);
    const QString target = QString::fromStdString(pdfFile);
    const QString folder = QFileInfo(target).absolutePath();
    try {
        TTulkNFe nfe;
        TTulkNFeDANFEFR danfe;
        nfe.setDANFE(&danfe);
        danfe.Sistema = QStringLiteral("pdv-sandbox");
        danfe.MostrarPreview = false;
        danfe.MostrarStatus = false;
        danfe.Detalhado = true;
        danfe.setTipoDANFE(tiRetrato);
        danfe.FastFile = QStringLiteral(PDV_SANDBOX_DANFE_TEMPLATE);
        danfe.setPathPDF(folder);
        if (!nfe.NotasFiscais().LoadFromFile(QString::fromStdString(xmlFile), false))
            throw std::runtime_error("no document in " + xmlFile);
        danfe.ImprimirDANFEPDF(&nfe.NotasFiscais()[0].NFe());
        // The component names the file after the access key, as the store does.
        if (QFileInfo(mapWindowsPath(danfe.ArquivoPDF())) != QFileInfo(target) || !QFileInfo::exists(target))
            throw std::runtime_error("the DANFE of " + xmlFile + " is not at " + pdfFile);
    } catch (const Exception& e) {
        throw std::runtime_error("DANFE of " + xmlFile + ": " + e.message().toStdString());
    }
}

}  // namespace sandbox
