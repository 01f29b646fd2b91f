/*
 * Supplies the visitor's default hooks, which enter each group, list and item and do nothing on
 * leaving, and the two helpers that walk a nested group or list. A visitor therefore overrides
 * only the hooks it needs.
 */
#include "fiscal/model/ModelObject.h"

ModelVisitor::~ModelVisitor() = default;
bool ModelVisitor::beginGroup(const PropertyInfo&, const ModelObject&) { return true; }
void ModelVisitor::endGroup(const PropertyInfo&, const ModelObject&) {}
bool ModelVisitor::beginList(const PropertyInfo&, const ModelCollectionBase&) { return true; }
bool ModelVisitor::beginItem(const ModelCollectionBase&, int, const ModelObject&) { return true; }
void ModelVisitor::endItem(const ModelCollectionBase&, int, const ModelObject&) {}
void ModelVisitor::endList(const PropertyInfo&, const ModelCollectionBase&) {}

ModelObject::~ModelObject() = default;

void ModelCollectionBase::indexError(int index)
{
    // The message shows the index as it was asked for, counted from 0.
    throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(index));
}

void visitGroup(ModelVisitor& visitor, const PropertyInfo& property, const ModelObject& group)
{
    if (visitor.beginGroup(property, group))
        group.VisitProperties(visitor);
    visitor.endGroup(property, group);
}

void visitList(ModelVisitor& visitor, const PropertyInfo& property, const ModelCollectionBase& list)
{
    // A refusal here skips the list's own properties as well as its items.
    if (visitor.beginList(property, list)) {
        list.VisitProperties(visitor);
        for (int i = 0; i < list.Count(); ++i) {
            const ModelObject& item = list.itemAt(i);
            // Refusing one item skips only that item's properties; the loop goes on with the next.
            if (visitor.beginItem(list, i, item))
                item.VisitProperties(visitor);
            visitor.endItem(list, i, item);
        }
    }
    visitor.endList(property, list);
}
