#pragma once
// What the document component needs of a DANFE component: the two-way link and printing.
// The receipt components derive from it.
#include "fiscal/codes/qznConversao.h"
#include "fiscal/util/TulkComponent.h"

class TNFe;
class TTulkNFe;

class TTulkNFeDANFELink : public TTulkComponent {
    Q_OBJECT
public:
    explicit TTulkNFeDANFELink(QObject* AOwner = nullptr);
    ~TTulkNFeDANFELink() override;

    TTulkNFe* TulkNFe() const { return FTulkNFe; }
    // Links both ways; a component that is not a TTulkNFe raises ETulkNFeException.
    void setTulkNFe(TTulkComponent* Value);

    // Layout kind, given to new documents of the linked component's list.
    virtual TqznTipoImpressao TipoDANFE() const = 0;
    // Prints one document, or every document of the linked component's list when NFE is none.
    virtual void ImprimirDANFE(const TNFe* NFE = nullptr) = 0;

protected:
    void Notification(TTulkComponent* AComponent, TOperation Operation) override;

private:
    TTulkNFe* FTulkNFe = nullptr;
};
