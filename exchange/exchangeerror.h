#pragma once

#include <QString>
#include <stdexcept>

namespace tilm {

// A failed backup, import, merge or mail step; the message says why and is
// meant for the user.
class ExchangeError : public std::runtime_error {
  public:
    explicit ExchangeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The step failed because the disk was full; the message says so and to free
// space.
class DiskFullError : public ExchangeError {
  public:
    using ExchangeError::ExchangeError;
};

}  // namespace tilm
