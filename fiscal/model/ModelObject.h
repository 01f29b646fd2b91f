#pragma once
#include "fiscal/codes/EnumInfo.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ModelObject;
class ModelCollectionBase;
struct ClassInfo;

enum class PropertyKind : uint8_t { Text, Int32, Fixed4, Double, DateTime, Bytes, Enum, Group, List };

// One property of a model class, in declaration order.
struct PropertyInfo {
    const char* name;
    PropertyKind kind;
    // The layout element the property carries, relative to its group: "tag", "a/b/tag",
    // "@attribute", alternatives joined by "|", "ICMS/*" for every sub-group; nullptr when the
    // 4.00 layout has none.
    const char* element;
    const EnumInfo* enumInfo;    // Enum
    const ClassInfo* classInfo;  // Group: the group's class; List: the collection's class
    bool readOnly;               // computed from other properties
};

struct ClassInfo {
    const char* name;
    const char* layoutPath;  // place in the 4.00 schema when no owner gives it, else nullptr
    std::span<const PropertyInfo> properties;
    const ClassInfo* itemClass;  // collections
    const char* itemElement;     // collections whose items are not the list's own element
};

// Walks a model's properties in declaration order. Groups and lists open and close around
// their contents; a list visits its own properties (pag's vTroco) before its items.
class ModelVisitor {
public:
    virtual ~ModelVisitor();
    virtual void text(const PropertyInfo& property, const QString& value) = 0;
    virtual void int32(const PropertyInfo& property, int32_t value) = 0;
    virtual void fixed4(const PropertyInfo& property, Currency value) = 0;
    virtual void real(const PropertyInfo& property, double value) = 0;
    virtual void dateTime(const PropertyInfo& property, TDateTime value) = 0;
    // 8-bit text (the event answer's XML).
    virtual void bytes(const PropertyInfo& property, const QByteArray& value) = 0;
    // property.enumInfo->identifier(ordinal) names the value.
    virtual void enumeration(const PropertyInfo& property, int ordinal) = 0;
    // Returning false skips the contents; the matching end call still comes.
    virtual bool beginGroup(const PropertyInfo& property, const ModelObject& group);
    virtual void endGroup(const PropertyInfo& property, const ModelObject& group);
    virtual bool beginList(const PropertyInfo& property, const ModelCollectionBase& list);
    virtual bool beginItem(const ModelCollectionBase& list, int index, const ModelObject& item);
    virtual void endItem(const ModelCollectionBase& list, int index, const ModelObject& item);
    virtual void endList(const PropertyInfo& property, const ModelCollectionBase& list);
};

// Base of every model class: owns its groups and lists, never copied.
class ModelObject {
public:
    ModelObject() = default;
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;
    virtual ~ModelObject();

    virtual const ClassInfo& classInfo() const = 0;
    // The object's own properties; groups and lists are entered through the visitor.
    virtual void VisitProperties(ModelVisitor& visitor) const = 0;
};

class ModelCollectionItem : public ModelObject {};

PDV_DECLARE_EXCEPTION(EListError, Exception)

class ModelCollectionBase : public ModelObject {
public:
    virtual int Count() const = 0;
    virtual const ModelCollectionItem& itemAt(int index) const = 0;
    // Frees every item.
    virtual void Clear() = 0;

protected:
    [[noreturn]] static void indexError(int index);
};

// An owned, ordered list of items of one class.
template <typename Item>
class ModelCollection : public ModelCollectionBase {
public:
    // Appends a new item with its starting values.
    Item& Add()
    {
        items_.push_back(std::make_unique<Item>());
        return *items_.back();
    }
    // Raises EListError outside 0 .. Count() - 1.
    Item& GetItem(int index) const
    {
        if (index < 0 || index >= Count())
            indexError(index);
        return *items_[static_cast<size_t>(index)];
    }
    Item& operator[](int index) const { return GetItem(index); }
    int Count() const override { return static_cast<int>(items_.size()); }
    const ModelCollectionItem& itemAt(int index) const override { return GetItem(index); }
    void Clear() override { items_.clear(); }

    class iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<Item>>::const_iterator;
        explicit iterator(Inner it) : it_(it) {}
        Item& operator*() const { return **it_; }
        Item* operator->() const { return it_->get(); }
        iterator& operator++() { ++it_; return *this; }
        bool operator==(const iterator& other) const { return it_ == other.it_; }

    private:
        Inner it_;
    };
    iterator begin() const { return iterator(items_.begin()); }
    iterator end() const { return iterator(items_.end()); }

private:
    std::vector<std::unique_ptr<Item>> items_;
};

void visitGroup(ModelVisitor& visitor, const PropertyInfo& property, const ModelObject& group);
void visitList(ModelVisitor& visitor, const PropertyInfo& property, const ModelCollectionBase& list);
