#pragma once
#include <QList>
#include <QObject>
#include <QString>

enum TTulkAboutInfo { TulkAbout };
enum class TOperation { opInsert, opRemove };

// Common base of the document, DANFE and TEF components: an owner that frees what it owns,
// a name, and free notifications between components that point at each other.
class TTulkComponent : public QObject {
    Q_OBJECT
public:
    explicit TTulkComponent(QObject* AOwner = nullptr);
    ~TTulkComponent() override;

    QObject* Owner() const { return parent(); }
    QString Name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }
    // The owned components, in the order they were created.
    QList<TTulkComponent*> Components() const;

    TTulkAboutInfo AboutTulk() const { return fsAbout; }
    void setAboutTulk(TTulkAboutInfo value) { fsAbout = value; }

    // Both components are told (Notification with opRemove) when the other is freed.
    void FreeNotification(TTulkComponent* AComponent);
    void RemoveFreeNotification(TTulkComponent* AComponent);

protected:
    // Called when a linked component or an owned one is being freed; a component that keeps
    // a pointer to AComponent clears it here. AComponent must not be used beyond comparing.
    virtual void Notification(TTulkComponent* AComponent, TOperation Operation);

private:
    void notifyRemoved(TTulkComponent* AComponent);

    TTulkAboutInfo fsAbout = TulkAbout;
    QList<TTulkComponent*> fFreeNotifies;
    bool fDestroying = false;
};
