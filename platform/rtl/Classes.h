// Components, ownership and the base error class of the form layer.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler bound to an object: empty means "no handler".
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Base of every error the layer and the program raise on misuse.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,   // a stored design is being applied
    csDesigning = 1u << 1, // hosted by a form designer: controls show design texts
    csDestroying = 1u << 2,
};
using TComponentState = unsigned;

// A component frees the components it owns, newest first, when it is destroyed.
// A component destroyed on its own leaves its owner's list at once.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return owner_; }
    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    // The owned component of that name, or nullptr.
    TComponent* FindComponent(const QString& name) const;

    const QString& Name() const noexcept { return name_; }
    virtual void SetName(const QString& value);

    TComponentState ComponentState() const noexcept { return state_; }
    bool Designing() const noexcept { return (state_ & csDesigning) != 0; }
    bool Loading() const noexcept { return (state_ & csLoading) != 0; }
    // Sets or clears csDesigning for this component and everything it owns.
    void SetDesigning(bool value);
    // Loading brackets the application of a stored design; Loaded() runs when it ends.
    void BeginLoading();
    void EndLoading();

protected:
    virtual void Loaded() {}
    // Frees every owned component, newest first. Descendants call it early in their
    // destructor when owned components still need the descendant while they go.
    void DestroyComponents();

private:
    void Insert(TComponent* c);
    void Remove(TComponent* c);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    QString name_;
    TComponentState state_ = 0;
};

} // namespace vcl
