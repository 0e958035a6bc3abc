#pragma once

#include <QString>

#include <exception>

namespace platform {

// The one exception type of the program: every failure travels as a message
// text that a handler can show as it stands.
class Failure : public std::exception {
public:
    explicit Failure(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message text of any exception, for handlers that catch broadly.
QString messageOf(const std::exception& error);

} // namespace platform
