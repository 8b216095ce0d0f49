#pragma once
// The exception thrown for invalid positions and invalid move texts.

#include <exception>
#include <string>

class ChessException : public std::exception {
public:
    explicit ChessException(std::string message) : m_sMessage(std::move(message)) {}
    // what() gives the message as well: a handler that catches any standard exception (the
    // script runner's solving step, for one) then tells the user why a position or a move was
    // refused, where the base class's text would say nothing.
    const char* what() const noexcept override { return m_sMessage.c_str(); }

    std::string m_sMessage;
};
