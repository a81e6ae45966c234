// The registry object the persistent forms share.
#pragma once

#include "platform/rtl/Registry.h"

// The platform's registry class, with nothing added or changed.
class TZelRegistry : public vcl::TRegistry {
public:
    using vcl::TRegistry::TRegistry;
};

// The one instance: made at program start before any form, released after the last form
// has written its placement. Null outside that span.
extern TZelRegistry* SharedRegistry;

// Makes SharedRegistry (root HKEY_CURRENT_USER, the registry class's default folder)
// when there is none.
void CreateSharedRegistry();
// Releases SharedRegistry; its open key is closed, nothing more is written.
void ReleaseSharedRegistry();

// Holds SharedRegistry for the life of a scope: main keeps one around everything that
// makes or frees forms.
class TSharedRegistryScope {
public:
    TSharedRegistryScope() { CreateSharedRegistry(); }
    ~TSharedRegistryScope() { ReleaseSharedRegistry(); }
    TSharedRegistryScope(const TSharedRegistryScope&) = delete;
    TSharedRegistryScope& operator=(const TSharedRegistryScope&) = delete;
};
