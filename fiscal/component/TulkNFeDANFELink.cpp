/*
 * Holds the printing side of a two-way link with the document component. The type is checked
 * before any change, then the old partner is let go and the new one is told of this object.
 */
#include "fiscal/component/TulkNFeDANFELink.h"

#include "fiscal/component/TulkNFe.h"
#include "fiscal/util/TulkDFeException.h"

TTulkNFeDANFELink::TTulkNFeDANFELink(QObject* AOwner) : TTulkComponent(AOwner) {}

TTulkNFeDANFELink::~TTulkNFeDANFELink() = default;

void TTulkNFeDANFELink::setTulkNFe(TTulkComponent* Value) {
    if (Value == FTulkNFe) return;
    auto* nfe = qobject_cast<TTulkNFe*>(Value);
    if (Value && !nfe) throw ETulkNFeException(QStringLiteral("TulkDANFE.NFE deve ser do tipo TTulkNFe"));
    if (FTulkNFe) FTulkNFe->RemoveFreeNotification(this);
    TTulkNFe* antigo = FTulkNFe;
    // The field changes before either setDANFE call, so a nested call with the same value returns
    // at the first test.
    FTulkNFe = nfe;
    if (antigo && antigo->DANFE()) antigo->setDANFE(nullptr);
    if (nfe) {
        nfe->FreeNotification(this);
        nfe->setDANFE(this);
    }
}

void TTulkNFeDANFELink::Notification(TTulkComponent* AComponent, TOperation Operation) {
    TTulkComponent::Notification(AComponent, Operation);
    // The component being freed is only compared: its own class part may be gone already.
    if (Operation == TOperation::opRemove && FTulkNFe && AComponent == FTulkNFe) FTulkNFe = nullptr;
}
