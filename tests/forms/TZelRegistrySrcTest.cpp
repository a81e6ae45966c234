/*
 * Checks that a scope object creates the global registry and clears it again, and that a second
 * creation in between changes nothing.
 */
#include "forms/TZelRegistrySrc.h"

#include <gtest/gtest.h>

TEST(SharedRegistry, LivesForTheScopeOfItsHolder) {
    ASSERT_EQ(SharedRegistry, nullptr);
    {
        const TSharedRegistryScope scope;
        ASSERT_NE(SharedRegistry, nullptr);
        TZelRegistry* first = SharedRegistry;
        CreateSharedRegistry(); // a second start-up keeps the one instance
        EXPECT_EQ(SharedRegistry, first);
        EXPECT_EQ(SharedRegistry->RootKey(), vcl::HKEY_CURRENT_USER);
        EXPECT_FALSE(SharedRegistry->HasCurrentKey());
    }
    EXPECT_EQ(SharedRegistry, nullptr);
}
