#pragma once
// Gives a variable a value for the length of a scope and its earlier value back on every way
// out, a throw included.

template <class TValue>
class TScopedValue {
public:
    TScopedValue(TValue& field, TValue value) : m_field(field), m_saved(field) { m_field = value; }
    ~TScopedValue() { m_field = m_saved; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    TValue& m_field;
    TValue m_saved;
};
