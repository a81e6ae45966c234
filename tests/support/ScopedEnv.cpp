/*
 * Changes environment variables and undoes it on destruction; Save runs before each change to
 * catch the old value.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace test {

TScopedEnv::~TScopedEnv() {
    for (const auto& [name, value] : saved_) {
        // No value means the variable was not set before, which differs from set but empty.
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void TScopedEnv::Save(const std::string& name) {
    // A later change keeps the first saved value, not an intermediate one.
    if (saved_.count(name) != 0) {
        return;
    }
    const char* old = std::getenv(name.c_str());
    saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
}

void TScopedEnv::Set(const std::string& name, const std::string& value) {
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void TScopedEnv::Unset(const std::string& name) {
    Save(name);
    ::unsetenv(name.c_str());
}

} // namespace test
