/*
 * Keeps the ownership tree of components: a constructor enters the new component in its owner's
 * list, and the destructor frees what it owns before leaving that list. The designing flag spreads
 * down the tree, while the loading flag stays with one component.
 */
#include "platform/rtl/Classes.h"

#include <algorithm>

namespace vcl {

// utf8_ is made from message_, so message_ has to stay declared first in the class.
Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr) {
        AOwner->Insert(this);
    }
}

TComponent::~TComponent() {
    state_ |= csDestroying;
    DestroyComponents();
    if (owner_ != nullptr) {
        owner_->Remove(this);
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // With the owner cleared, the child's destructor does not call Remove on this list. The
        // last entry is looked up afresh each round, as a destructor may change the list.
        last->owner_ = nullptr;
        delete last;
    }
}

TComponent* TComponent::FindComponent(const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    for (TComponent* c : components_) {
        if (c->name_.compare(name, Qt::CaseInsensitive) == 0) {
            return c;
        }
    }
    return nullptr;
}

void TComponent::SetName(const QString& value) {
    name_ = value;
}

void TComponent::SetDesigning(bool value) {
    if (value) {
        state_ |= csDesigning;
    } else {
        state_ &= ~static_cast<unsigned>(csDesigning);
    }
    for (TComponent* c : components_) {
        c->SetDesigning(value);
    }
}

void TComponent::BeginLoading() {
    state_ |= csLoading;
}

void TComponent::EndLoading() {
    state_ &= ~static_cast<unsigned>(csLoading);
    // Runs after the flag is cleared, so an override sees Loading() as false.
    Loaded();
}

void TComponent::Insert(TComponent* c) {
    c->owner_ = this;
    components_.push_back(c);
    // A component made by a designed component is designed from its construction on.
    if (Designing()) {
        c->SetDesigning(true);
    }
}

void TComponent::Remove(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end()) {
        components_.erase(it);
    }
    c->owner_ = nullptr;
}

} // namespace vcl
