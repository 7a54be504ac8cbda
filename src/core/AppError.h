#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quavero {

// A failure as the ErrorReportBox shows it: who failed, the failing layer's own number, and
// its words. Every layer raises this (or a std::exception the trap translates).
class AppError : public std::runtime_error {
public:
    AppError(std::string source, std::int32_t number, std::string description) :
        std::runtime_error(description),
        source_(std::move(source)),
        number_(number),
        description_(std::move(description)) {}

    const std::string& source() const { return source_; }
    std::int32_t number() const { return number_; }
    const std::string& description() const { return description_; }

private:
    std::string source_;
    std::int32_t number_;
    std::string description_;
};

// The source of failures in the program's own steps.
inline constexpr const char* kOwnSource = "Quavero";

// Runtime failures that no operating-system call reports carry the classic runtime numbers,
// so a report reads the same whichever step met them.
namespace runtime_error_number {
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kSubscriptOutOfRange = 9;
inline constexpr std::int32_t kBadFileNameOrNumber = 52;
inline constexpr std::int32_t kInputPastEndOfFile = 62;
inline constexpr std::int32_t kPathFileAccessError = 75;
inline constexpr std::int32_t kInvalidFileFormat = 321;
inline constexpr std::int32_t kInvalidPropertyValue = 380;
inline constexpr std::int32_t kInvalidPicture = 481;
}  // namespace runtime_error_number

// A failure of a file-system call: errno and its text, with the path it concerned.
AppError FileSystemError(int errnoValue, const std::string& path);

}  // namespace quavero
