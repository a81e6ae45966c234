#include "forms/TZelRegistrySrc.h"

#include <memory>

namespace {

std::unique_ptr<TZelRegistry>& sharedInstance() {
    static std::unique_ptr<TZelRegistry> instance;
    return instance;
}

} // namespace

TZelRegistry* SharedRegistry = nullptr;

void CreateSharedRegistry() {
    if (!sharedInstance()) {
        sharedInstance() = std::make_unique<TZelRegistry>();
        SharedRegistry = sharedInstance().get();
    }
}

void ReleaseSharedRegistry() {
    SharedRegistry = nullptr;
    sharedInstance().reset();
}
