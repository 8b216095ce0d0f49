#pragma once
// The exception thrown for invalid positions and invalid move texts.

#include <exception>
#include <string>

class ChessException : public std::exception {
public:
    explicit ChessException(std::string message) : m_sMessage(std::move(message)) {}
    const char* what() const noexcept override { return m_sMessage.c_str(); }

    std::string m_sMessage;
};
