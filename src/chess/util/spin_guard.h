#pragma once
// A byte spin flag taken by exchange for the length of a scope, for sections of a few
// instructions that no thread holds across a wait.

#include <atomic>
#include <thread>

class TSpinGuard {
public:
    explicit TSpinGuard(std::atomic<bool>& flag) : m_flag(flag)
    {
        while (m_flag.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~TSpinGuard() { m_flag.store(false, std::memory_order_release); }
    TSpinGuard(const TSpinGuard&) = delete;
    TSpinGuard& operator=(const TSpinGuard&) = delete;

private:
    std::atomic<bool>& m_flag;
};
