// Replaces a process-wide hook for a test's lifetime: set on construction, the previous one
// put back on destruction, also when the test fails half-way.
//
//   const test::TScopedOverride box(vcl::MessageDlgHook, [](const auto&) { return mrOk; });
//   const test::TScopedOverride opener(vcl::SetShellOpener, &fakeOpener);
//
// A hook that lives on an object (the application's ErrorBoxHook) must be restored before
// that object goes: declare the override after the object that owns the hook.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace test {

class TScopedOverride {
public:
    // A hook held in a variable (MessageDlgHook, MessageBeepHook, ErrorBoxHook).
    template <class T, class V>
    requires(!std::is_function_v<T>) TScopedOverride(T& slot, V&& value)
        : restore_([&slot, previous = std::exchange(slot, T(std::forward<V>(value)))]() mutable {
              slot = std::move(previous);
          }) {}
    // A hook installed through a setter that gives back the one it replaces
    // (SetShellOpener, SetVersionInfoSource).
    template <class T, class V>
    TScopedOverride(T* (*set)(T*), V* value)
        : restore_([set, previous = set(value)] { set(previous); }) {}
    ~TScopedOverride() { restore_(); }
    TScopedOverride(const TScopedOverride&) = delete;
    TScopedOverride& operator=(const TScopedOverride&) = delete;

private:
    std::function<void()> restore_;
};

} // namespace test
