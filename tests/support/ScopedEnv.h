// Environment variables set for one test and put back as they were when it ends.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace test {

class TScopedEnv {
public:
    TScopedEnv() = default;
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;
    ~TScopedEnv();

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

private:
    void Save(const std::string& name);
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace test
