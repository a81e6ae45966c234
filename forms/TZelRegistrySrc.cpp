/*
 * Owns the shared registry object in a function-local static and mirrors its address in a raw
 * pointer.
 */
#include "forms/TZelRegistrySrc.h"

#include <memory>

namespace {

std::unique_ptr<TZelRegistry>& SharedInstance() {
    static std::unique_ptr<TZelRegistry> instance;
    return instance;
}

} // namespace

TZelRegistry* SharedRegistry = nullptr;

void CreateSharedRegistry() {
    if (!SharedInstance()) {
        SharedInstance() = std::make_unique<TZelRegistry>();
        SharedRegistry = SharedInstance().get();
    }
}

void ReleaseSharedRegistry() {
    // Cleared first, so the pointer does not dangle during destruction.
    SharedRegistry = nullptr;
    SharedInstance().reset();
}
