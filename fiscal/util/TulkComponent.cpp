#include "fiscal/util/TulkComponent.h"

TTulkComponent::TTulkComponent(QObject* AOwner) : QObject(AOwner) {}

TTulkComponent::~TTulkComponent() {
    fDestroying = true;
    // Partners first, while this object is still a component they can compare against.
    const QList<TTulkComponent*> partners = fFreeNotifies;
    fFreeNotifies.clear();
    for (TTulkComponent* p : partners) {
        p->fFreeNotifies.removeAll(this);
        p->notifyRemoved(this);
    }
    // Then what it owns, before QObject would, so that their notifications reach a live owner.
    while (!children().isEmpty()) delete children().constFirst();
    if (auto* owner = qobject_cast<TTulkComponent*>(parent())) owner->notifyRemoved(this);
}

QList<TTulkComponent*> TTulkComponent::Components() const {
    QList<TTulkComponent*> list;
    for (QObject* child : children())
        if (auto* c = qobject_cast<TTulkComponent*>(child)) list << c;
    return list;
}

void TTulkComponent::FreeNotification(TTulkComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (!fFreeNotifies.contains(AComponent)) fFreeNotifies << AComponent;
    if (!AComponent->fFreeNotifies.contains(this)) AComponent->fFreeNotifies << this;
}

void TTulkComponent::RemoveFreeNotification(TTulkComponent* AComponent) {
    if (!AComponent) return;
    fFreeNotifies.removeAll(AComponent);
    AComponent->fFreeNotifies.removeAll(this);
}

void TTulkComponent::Notification(TTulkComponent*, TOperation) {}

void TTulkComponent::notifyRemoved(TTulkComponent* AComponent) {
    // A component being freed is past caring, and its own class part may be gone already.
    if (!fDestroying) Notification(AComponent, TOperation::opRemove);
}
