#pragma once

#include <functional>
#include <utility>

// Holds a busy flag (or counter) for the life of one operation, however it ends: set(true) now,
// set(false) when the scope goes, by return or by exception, in coroutines too.
class BusyScope
{
public:
    explicit BusyScope(std::function<void(bool)> set) : m_set(std::move(set)) { m_set(true); }
    ~BusyScope() { m_set(false); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    std::function<void(bool)> m_set;
};
