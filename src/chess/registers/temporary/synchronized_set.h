#pragma once
// An ordered set with its own reader/writer lock: insertions, erasures and clearing take the
// writer side, look-ups and the size the reader side. A caller that combines several
// operations into one holds a mutex of its own around them.

#include <cstddef>
#include <set>
#include <utility>

#include "chess/registers/temporary/register_lock.h"

template <class T>
class CSynchronizedSet {
public:
    using iterator = typename std::set<T>::iterator;

    // The position of the value and whether it was new.
    std::pair<iterator, bool> insert(const T& value)
    {
        TRegisterWriteLock lock(m_lock);
        return m_set.insert(value);
    }
    void erase(const T& value)
    {
        TRegisterWriteLock lock(m_lock);
        m_set.erase(value);
    }
    void clear()
    {
        TRegisterWriteLock lock(m_lock);
        m_set.clear();
    }
    bool contains(const T& value) const
    {
        TRegisterReadLock lock(m_lock);
        return m_set.count(value) != 0;
    }
    std::size_t size() const
    {
        TRegisterReadLock lock(m_lock);
        return m_set.size();
    }
    bool empty() const { return size() == 0; }

private:
    mutable CLockData m_lock;
    std::set<T> m_set;
};
