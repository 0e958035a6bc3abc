/*
 * Builds Failure with a UTF-8 copy for what(), and gets any exception's text, preferring a
 * Failure's own QString over decoding what() as local 8-bit.
 */
#include "platform/Failure.h"

namespace platform {

Failure::Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString messageOf(const std::exception& error)
{
    if (auto failure = dynamic_cast<const Failure*>(&error))
        return failure->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace platform
