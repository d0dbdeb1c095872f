// Numbers read from text that comes from a unit (SCPI replies, the serial
// number and addresses of a discovery reply): C locale, no hex, no inf or nan.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace NumberText {

// A finite number written with "." (surrounding white space and one leading
// '+' allowed); nullopt for anything else, including inf, nan and empty text.
std::optional<double> ToNumber(const QString &text);

// A decimal integer within int32 (surrounding white space and one leading '+'
// allowed; "+-5" and "++5" are not numbers).
std::optional<std::int32_t> ToInt(const QString &text);

}   // namespace NumberText
