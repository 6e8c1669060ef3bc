#pragma once

#include <QString>

#include <stdexcept>

namespace trevalo {

// A request to the backend failed. The text is the message callers show or
// log ("Failed to load users: 500", "Error al cargar alimentos: ...").
class ApiError : public std::runtime_error {
public:
    explicit ApiError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    explicit ApiError(const std::string &message)
        : std::runtime_error(message), message_(QString::fromStdString(message))
    {
    }

    const QString &message() const { return message_; }

private:
    QString message_;
};

// The backend could not be reached, or the connection broke or timed out.
class NetworkError : public ApiError {
public:
    using ApiError::ApiError;
};

// The reply was larger than its kind allows; it was not read further.
class ReplyTooLarge : public ApiError {
public:
    using ApiError::ApiError;
};

} // namespace trevalo
